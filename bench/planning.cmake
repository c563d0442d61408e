# Benchmarks of the burn-planning core (Release build).
sparkburn_bench(emission_bench planning)
