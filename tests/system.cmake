# Tests of system/; they link it and, for their temporary folders, Qt Core; the memory's with
# the core too, for its error and its count of the allocator's slack.
sparkburn_test(fileerror_test system Qt6::Core)
sparkburn_test(filesave_test system Qt6::Core)
sparkburn_test(availablememory_test system planning Qt6::Core)
sparkburn_test(largeallocation_test system planning)
