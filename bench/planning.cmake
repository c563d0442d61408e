# Benchmarks of the burn-planning core (Release build).
sparkburn_bench(emission_bench planning)
sparkburn_bench(sampling_bench planning)
sparkburn_bench(thinning_bench planning)
