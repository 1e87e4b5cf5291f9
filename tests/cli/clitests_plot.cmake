# quorvel-kest plot: the catalogue diagrams of the result fixtures as pictures, drawn by
# quorvel-kest-plot, which the plot command runs in its place.
set(W ${QK_TEST_WORKDIR})
set(F ${CMAKE_CURRENT_SOURCE_DIR}/cli)

if(TARGET quorvel-kest-plot)
  qk_cli_test(Cli.PlotKielCountsTheStarsLeftOut
    ARGS "plot;kiel;${F}/stars_uvbybeta.expected.csv;${W}/plot_kiel.svg"
    STDERR "Kiel diagram: 7 stars; 2 stars left out for NA in Teff or log g.")
  qk_cli_test(Cli.PlotCmdByRegionAsPng
    ARGS "plot;cmd;${F}/stars_all_errors.expected.csv;${W}/plot_cmd.png;--size;640x480"
    STDERR "Colour-magnitude diagram:")
  qk_cli_test(Cli.PlotFehHistogramOfGeneva
    ARGS "plot;feh;${F}/geneva_stars.expected.csv;${W}/plot_feh.svg" STDERR "[Fe/H]:")
  # A result holding 1e308, inf and a log g of 20 beside two stars: the stars are drawn,
  # the rest counted by reason; a diagram with no star to draw writes no picture.
  qk_cli_test(Cli.PlotLeavesOutValuesBeyondTheBounds
    ARGS "plot;kiel;${F}/plot_beyond_bounds.csv;${W}/plot_beyond.svg"
    STDERR "Kiel diagram: 2 stars; 0 stars left out for NA in Teff or log g; 1 star left out for a value outside the physical bounds (Teff 2500 to 60000 K, log g -1 to +6); 2 stars left out for a value that is not finite.")
  qk_cli_test(Cli.PlotFehLeavesOutValuesThatAreNotFinite
    ARGS "plot;feh;${F}/plot_beyond_bounds.csv;${W}/plot_beyond_feh.png"
    STDERR "[Fe/H]: 3 stars in bins of 0.050; 0 stars left out for NA; 2 stars left out for a value that is not finite.")
  qk_cli_test(Cli.PlotWithoutAStarToDraw RC 1
    ARGS "plot;kiel;${F}/plot_nothing_to_draw.csv;${W}/plot_nothing.svg"
    STDERR "Kiel diagram: no star to draw; 1 star left out for NA in Teff or log g; 1 star left out for a value that is not finite. No picture written.")
  qk_cli_test(Cli.PlotMissingColumn RC 1
    ARGS "plot;cmd;${F}/geneva_stars.expected.csv;${W}/plot_x.svg" STDERR "no columns Mv and (b-y)0")
  # The same run written as each result table: its diagrams are those of the CSV result
  # (Cli.PlotKielCountsTheStarsLeftOut), the columns found by their table names and the
  # format by the first bytes (the ECSV table is also drawn under a .csv name).
  foreach(table fits vot ecsv tsv)
    qk_cli_test(Cli.PlotResultTableWritten_${table}
      ARGS "stromgren;${F}/stars.csv;${W}/plot_result.${table};--threads;1")
    set_tests_properties(Cli.PlotResultTableWritten_${table} PROPERTIES
      FIXTURES_SETUP plotresult_${table})
    qk_cli_test(Cli.PlotKielOfAResultTable_${table}
      ARGS "plot;kiel;${W}/plot_result.${table};${W}/plot_kiel_${table}.svg"
      STDERR "Kiel diagram: 7 stars; 2 stars left out for NA in Teff or log g.")
    set_tests_properties(Cli.PlotKielOfAResultTable_${table} PROPERTIES
      FIXTURES_REQUIRED plotresult_${table})
  endforeach()
  qk_cli_test(Cli.PlotCmdOfAFitsResult
    ARGS "plot;cmd;${W}/plot_result.fits;${W}/plot_cmd_fits.png"
    STDERR "Colour-magnitude diagram: 8 stars; 1 star left out for NA in Mv or (b-y)0.")
  set_tests_properties(Cli.PlotCmdOfAFitsResult PROPERTIES FIXTURES_REQUIRED plotresult_fits)
  add_test(NAME Cli.PlotKielOfAMisnamedEcsvResult
    COMMAND ${CMAKE_COMMAND} -E copy ${W}/plot_result.ecsv ${W}/plot_result_ecsv.csv)
  set_tests_properties(Cli.PlotKielOfAMisnamedEcsvResult PROPERTIES
    FIXTURES_REQUIRED plotresult_ecsv FIXTURES_SETUP plotresult_misnamed)
  qk_cli_test(Cli.PlotKielOfAMisnamedEcsvResultDrawn
    ARGS "plot;kiel;${W}/plot_result_ecsv.csv;${W}/plot_kiel_misnamed.svg"
    STDERR "Kiel diagram: 7 stars; 2 stars left out for NA in Teff or log g.")
  set_tests_properties(Cli.PlotKielOfAMisnamedEcsvResultDrawn PROPERTIES
    FIXTURES_REQUIRED plotresult_misnamed)
  # A table that is no result of the program (a star table) is refused by name.
  qk_cli_test(Cli.PlotStarTableIsNoResult RC 1
    ARGS "plot;kiel;${F}/plot_star_table.vot;${W}/plot_x.svg"
    STDERR "is not a result of this program")
  qk_cli_test(Cli.PlotMissingResultFile RC 1
    ARGS "plot;kiel;${W}/no-such-result.csv;${W}/plot_x.svg" STDERR "no-such-result.csv")
else()
  qk_cli_test(Cli.PlotNeedsQt RC 1
    ARGS "plot;kiel;${F}/stars_uvbybeta.expected.csv;${W}/plot_kiel.svg" STDERR "built without Qt")
endif()
qk_cli_test(Cli.PlotUnknownDiagram RC 2
  ARGS "plot;hr;${F}/stars_uvbybeta.expected.csv;${W}/plot_x.svg" STDERR "unknown diagram")
qk_cli_test(Cli.PlotPictureSuffix RC 2
  ARGS "plot;kiel;${F}/stars_uvbybeta.expected.csv;${W}/plot_x.gif" STDERR "must end in .svg or .png")

# The reducing program links no Qt, directly or through another library: ldd lists every
# shared library it loads (the C library among them, or it listed nothing).
add_test(NAME Cli.ReducingProgramLinksNoQt COMMAND ldd $<TARGET_FILE:quorvel-kest>)
set_tests_properties(Cli.ReducingProgramLinksNoQt PROPERTIES
  PASS_REGULAR_EXPRESSION "libc\\.so" FAIL_REGULAR_EXPRESSION "libQt")
