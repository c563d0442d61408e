# Tests of system/; they link it and, for their temporary folders, Qt Core.
sparkburn_test(fileerror_test system Qt6::Core)
sparkburn_test(filesave_test system Qt6::Core)
