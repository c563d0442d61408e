# The command line end to end, in-process through RunCommandLine (tests/clitestkit.h): the run's
# program, summary and preview; the options and their failures; the outputs on disk.
sparkburn_test(clirun_test cli Qt6::Gui)
sparkburn_test(commandline_test cli Qt6::Gui)
sparkburn_test(outputfiles_test cli Qt6::Gui)

# ...and every output of the regression goldens of tests/data/goldens.txt.
sparkburn_test(goldens_test cli Qt6::Gui)

# ...and against the plain-way baseline run of tests/reference, an independent implementation
# (its field reader checked against the core's first).
sparkburn_test(baselinefields_test planning baseline)
sparkburn_test(cli_baseline_test cli baseline Qt6::Gui)

# ...and, over thousands of random small bitmaps and field texts, whole runs against it.
sparkburn_test(wholerun_property_test cli baseline Qt6::Gui)

# ...and the executable itself, with its own operator new, against the library in-process.
sparkburn_test(cli_executable_test cli Qt6::Gui)
target_compile_definitions(cli_executable_test PRIVATE
  SPARKBURN_CLI_EXECUTABLE="$<TARGET_FILE:sparkburn-cli>")
add_dependencies(cli_executable_test sparkburn-cli)

# What the summary says of the board: its size, a file's own resolution, the area the sparks'
# discs cover, and the --uncovered picture.
sparkburn_test(coverage_test cli Qt6::Gui)
sparkburn_test(boardsize_test cli Qt6::Gui)

# ...and, with one allocation of a run made to fail at a time (the executable with test hooks),
# a threaded run:
# no hang, "Out of memory" and its status, nothing on standard output, no temporary left.
add_executable(sparkburn-cli-probe cli_probe_main.cpp)
target_link_libraries(sparkburn-cli-probe PRIVATE cli)
sparkburn_test(cli_allocationfaults_test cli Qt6::Gui)
target_compile_definitions(cli_allocationfaults_test PRIVATE
  SPARKBURN_CLI_PROBE="$<TARGET_FILE:sparkburn-cli-probe>")
add_dependencies(cli_allocationfaults_test sparkburn-cli-probe)

# ...and the memory check's figure against the memory a run of it really takes.
sparkburn_test(cli_memory_test Qt6::Core)
target_compile_definitions(cli_memory_test PRIVATE
  SPARKBURN_CLI_PROBE="$<TARGET_FILE:sparkburn-cli-probe>")
add_dependencies(cli_memory_test sparkburn-cli-probe)

# The --controller grbl programs read as Grbl 1.1 reads them.
sparkburn_test(grbl_program_test cli Qt6::Gui)

# The --controller linuxcnc programs through LinuxCNC's own interpreter, where it is installed.
add_test(NAME LinuxCncInterpreter.RunsTheProgramsClean
  COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/linuxcnc_interpreter_test.sh
    $<TARGET_FILE:sparkburn-cli> ${PROJECT_SOURCE_DIR} ${CMAKE_CURRENT_BINARY_DIR}/linuxcnc-programs)
set_tests_properties(LinuxCncInterpreter.RunsTheProgramsClean PROPERTIES SKIP_RETURN_CODE 77)

# The command line's own reading of a bitmap against its pictures module's, the module itself,
# and the executable without it.
sparkburn_test(rasterpictures_test cli Qt6::Gui)
target_compile_definitions(rasterpictures_test PRIVATE
  SPARKBURN_CLI_EXECUTABLE="$<TARGET_FILE:sparkburn-cli>")
add_dependencies(rasterpictures_test sparkburn-cli)
