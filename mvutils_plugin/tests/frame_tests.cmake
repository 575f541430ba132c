# The plug-in frame: channel dispatch, region, diagnostic lines, text.

# Writes known diagnostic lines, so that a debugger can read them back.
add_executable(debug_log_probe frame/debug_log_probe.cc)
target_link_libraries(debug_log_probe PRIVATE mvutils_plugin_core project_options)

mirovel_add_windows_test(mvutils_frame_test
  SOURCES frame/channel_frame_test.cc frame/text_and_log_test.cc
  LIBS mvutils_plugin_core test_support)
add_dependencies(mvutils_frame_test debug_log_probe)
