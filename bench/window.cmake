# The Process command in the window against the command line, and the pane afterwards.
find_package(Qt6 REQUIRED COMPONENTS Test)
sparkburn_bench(window_bench window cli Qt6::Test)
