# The Process command in the window against the command line, and the pane afterwards.
find_package(Qt6 REQUIRED COMPONENTS Test)
# Its own main ends the application before the static objects; benchmark_main's goes unused.
# The smoke run takes the pane's benchmarks: one Process, and the key and clipboard use that
# once crashed the program at exit.
sparkburn_bench(window_bench window cli Qt6::Test SMOKE_FILTER Pane)
