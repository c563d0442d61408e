# The whole run on the example board, against the plain-way baseline.
sparkburn_bench(run_bench cli SMOKE_FILTER "/10(/|$)")
target_sources(run_bench PRIVATE baseline.cpp)

add_executable(sparkburn-cli-baseline baseline_main.cpp baseline.cpp)
target_link_libraries(sparkburn-cli-baseline PRIVATE cli)
