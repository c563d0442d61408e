# The main window: layout, commands, the live run, settings, a screen with two device pixels
# per pixel, and the output pane and event pump beneath the run.
find_package(Qt6 REQUIRED COMPONENTS Test)
foreach(stem window_layout_test window_commands_test window_run_test window_settings_test
             window_scale_test window_memopane_test window_eventpump_test
             window_dialogs_test window_keyboard_test window_outofmemory_test
             window_programmemo_test window_memoaccessible_test window_runedits_test)
  sparkburn_test(${stem} window cli Qt6::Test)
endforeach()
