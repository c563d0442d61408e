# The coverage figure of the command line on the example board.
sparkburn_bench(coverage_bench cli pictures SMOKE_FILTER "resolution:10/jobs:1")
