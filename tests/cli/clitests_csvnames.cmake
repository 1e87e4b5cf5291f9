# Comma-separated star files read by their header. An export with other names, quoted
# fields and the spectral type (the name) moved last gives the result file of the classic
# star file byte for byte; the classic files themselves are read as always (the other
# Cli tests).
set(W ${QK_TEST_WORKDIR})
qk_cli_test(Cli.StromgrenExportReadByItsHeader
  ARGS "stromgren;${QK_CLI_DIR}/stars_export.csv;${W}/export.csv;--calibrations;castelli,moon,balona,ribas,uvbybeta;--errors;--threads;1"
  OUTPUT ${W}/export.csv EXPECTED ${QK_CLI_DIR}/stars_all_errors.expected.csv
  STDERR "SpType <- column \"SpType\"")
qk_cli_test(Cli.GenevaExportReadByItsHeader
  ARGS "geneva;${QK_CLI_DIR}/geneva_stars_export.csv;-"
  EXPECTED ${QK_CLI_DIR}/geneva_stars.expected.csv STDERR "Name <- column \"Name\"")
qk_cli_test(Cli.ByPositionTakesNoColumns RC 2
  ARGS "stromgren;${QK_CLI_DIR}/stars.csv;${W}/x.csv;--by-position;--columns;V=V"
  STDERR "--by-position")

# The Johnson export, a header that names no known column, --by-position and --columns
# on comma-separated files, compared with the runs of the classic files.
add_test(NAME Cli.CsvReadByItsHeader
  COMMAND bash ${QK_CLI_DIR}/csvnames.sh $<TARGET_FILE:quorvel-kest> ${QK_CLI_DIR})
