# The split-DNS rule: the name-list rules as tables, and "nrptEnable" /
# "nrptDisable" through the client against the prefix's real registry, with
# the recording dnsapi.dll stand-in beside a copy of the staged client.
mirovel_add_windows_test(mvutils_nrpt_test
  SOURCES
    nrpt/nrpt_name_list_test.cc
    nrpt/nrpt_channel_test.cc
    nrpt/nrpt_failure_test.cc
    nrpt/nrpt_test_support.cc
  LIBS mvutils_plugin_core test_support advapi32)
add_dependencies(mvutils_nrpt_test dnsapi_recording dnsapi_without_flush)
