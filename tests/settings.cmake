sparkburn_test(inifile_test settings)
sparkburn_test(preffile_test settings)
sparkburn_test(filesave_test settings)
