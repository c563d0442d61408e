# Tests of the burn-planning core; they link only the core and the fakes of tests/fakeports.h.
sparkburn_test(jobparameters_test planning)
sparkburn_test(sampling_test planning)
sparkburn_test(thinning_test planning)
sparkburn_test(emission_test planning)
sparkburn_test(processingrun_test planning)
sparkburn_test(gridtest_test planning)
sparkburn_test(workers_test planning)
sparkburn_test(bandhandover_test planning)
