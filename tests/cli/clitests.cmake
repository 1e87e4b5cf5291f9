# Command-line runs whose whole output is compared with a checked expected file.
set(W ${QK_TEST_WORKDIR})
qk_cli_test(Cli.UsageWithoutArguments RC 2 STDERR "USAGE")
qk_cli_test(Cli.UnknownOptionIsAUsageError RC 2 ARGS "star;--bogus" STDERR "unknown option --bogus")
qk_cli_test(Cli.MissingInputFile RC 1 ARGS "stromgren;${W}/does-not-exist.csv;${W}/x.csv" STDERR "Can not open file!")
qk_cli_test(Cli.NoOutputFilename RC 2 ARGS "stromgren;${QK_CLI_DIR}/stars.csv;${W}/" STDERR "No output filename!")
qk_cli_test(Cli.UnwritableOutput RC 1 ARGS "stromgren;${QK_CLI_DIR}/stars.csv;${W}/no-such-folder/out.csv" STDERR "no-such-folder")

# Whole result files, checked by hand against the stars' published or typical values
# (Vega 9550 K, a B5 dwarf near 14400 K, an A5 dwarf near 8300 K, an F5 dwarf 6500 K, a
# G dwarf 5600 K, a K2 dwarf 5000 K; the supergiant moved to SG A0-F5; the out-of-limits
# star written with warning 23 and "NA"; the exponent field read as written).
qk_cli_test(Cli.StromgrenUvbybetaOnly
  ARGS "stromgren;${QK_CLI_DIR}/stars.csv;${W}/uvbybeta.csv;--threads;1"
  OUTPUT ${W}/uvbybeta.csv EXPECTED ${QK_CLI_DIR}/stars_uvbybeta.expected.csv)
qk_cli_test(Cli.StromgrenAllGroupsWithErrors
  ARGS "stromgren;${QK_CLI_DIR}/stars.csv;${W}/all.csv;--calibrations;castelli,moon,balona,ribas,uvbybeta;--errors;--threads;1"
  OUTPUT ${W}/all.csv EXPECTED ${QK_CLI_DIR}/stars_all_errors.expected.csv)
qk_cli_test(Cli.StromgrenThreadsGiveTheSameBytes
  ARGS "stromgren;${QK_CLI_DIR}/stars.csv;-;--calibrations;uvbybeta,ribas,balona,moon,castelli;--errors;--threads;3"
  EXPECTED ${QK_CLI_DIR}/stars_all_errors.expected.csv)
qk_cli_test(Cli.StarWithErrors
  ARGS "star;--V;7.4;--by;0.29;--m1;0.16;--c1;0.45;--hbeta;2.66;--errors;0.01,0.005,0.005,0.007,0.005"
  EXPECTED ${QK_CLI_DIR}/star_f5.expected.txt)
qk_cli_test(Cli.StarJsonWithHbetaFromType
  ARGS "star;--V;5.8;--by;0.08;--m1;0.2;--c1;0.95;--sptype;A5;--calibration;castelli;--json"
  EXPECTED ${QK_CLI_DIR}/star_a5.expected.json)
qk_cli_test(Cli.StarMissingIndex RC 1 ARGS "star;--V;7.4;--by;x;--m1;0.16;--c1;0.45" STDERR "")
qk_cli_test(Cli.BadThreadCount RC 2 ARGS "stromgren;a.csv;b.csv;--threads;0" STDERR "--threads")

# Fault cases of the result files in every output format (csv, fits, votable, tsv, ecsv):
# two runs on one output, the input as the output, runs killed or stopped in their middle,
# full and read-only devices, names CFITSIO would read as instructions, permissions,
# streamed outputs.
add_test(NAME Cli.OutputFaults
  COMMAND bash ${QK_CLI_DIR}/outputs_faults.sh $<TARGET_FILE:quorvel-kest>
          ${CMAKE_SOURCE_DIR}/scripts/make_catalogue.py)
set_tests_properties(Cli.OutputFaults PROPERTIES TIMEOUT 600)

# The messages of a star that is not reduced name the index, its value and the limit.
qk_cli_test(Cli.StarIndexNotANumber RC 1 ARGS "star;--V;7,4;--by;0.29;--m1;0.16;--c1;0.45;--hbeta;2.66"
  EXPECTED ${QK_CLI_DIR}/star_v_not_a_number.expected.txt)
qk_cli_test(Cli.StarIndexOutsideItsRange RC 1 ARGS "star;--V;7.4;--by;0.29;--m1;1.7;--c1;0.45;--hbeta;2.66"
  EXPECTED ${QK_CLI_DIR}/star_m1_outside.expected.txt)
qk_cli_test(Cli.StarWithoutHbetaOrType RC 1 ARGS "star;--V;7.4;--by;0.29;--m1;0.16;--c1;0.45"
  EXPECTED ${QK_CLI_DIR}/star_no_hbeta.expected.txt)

# --errors on a catalogue without error values: reduced without errors, one message.
qk_cli_test(Cli.StromgrenErrorsWithoutErrorValues
  ARGS "stromgren;${QK_CLI_DIR}/stars_no_errors.csv;${W}/noerrors.csv;--errors;--threads;1"
  STDERR "has a value in e(V), e(b-y), e(m1), e(c1) and e(Hb): the stars are reduced without errors")

# A file of another system: every star without a Teff, exit code 3 (the file is written).
qk_cli_test(Cli.StromgrenRunOfAWrongFile RC 3
  ARGS "stromgren;${QK_CLI_DIR}/johnson_stars.csv;${W}/wrong.csv;--threads;2"
  STDERR "8 stars reduced, 8 with warnings, 8 without any Teff")
qk_cli_test(Cli.GenevaRunOfAWrongFile RC 3
  ARGS "geneva;${QK_CLI_DIR}/stars.csv;${W}/wrong-geneva.csv"
  STDERR "got a Teff")
