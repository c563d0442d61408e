sparkburn_test(inifile_test settings)
sparkburn_test(preffile_test settings)
