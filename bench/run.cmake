# The whole run on the example board, against the plain-way baseline.
sparkburn_bench(run_bench cli pictures baseline SMOKE_FILTER "/10(/|$)")

add_executable(sparkburn-cli-baseline baseline_main.cpp)
target_link_libraries(sparkburn-cli-baseline PRIVATE baseline)
