# The main window: layout, commands, the live run, settings, and a screen with twice the pixels.
find_package(Qt6 REQUIRED COMPONENTS Test)
foreach(stem window_layout_test window_commands_test window_run_test window_settings_test
    window_scale_test)
  sparkburn_test(${stem} window cli Qt6::Test)
endforeach()
