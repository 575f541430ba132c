# The kill switch, split tunnel and their helpers against the stand-in
# filtering engine.
mirovel_add_windows_test(mvutils_kill_switch_test
  SOURCES network/engine_fixture.cc network/kill_switch_test.cc
  LIBS mvutils_plugin_core fwpuclnt_stand_in test_support ws2_32)
add_dependencies(mvutils_kill_switch_test placeholder_service)
