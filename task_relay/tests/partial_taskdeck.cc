// A taskdeck_plugin.dll that lacks TaskdeckGetLaunchArgument, for the relay's
// test of a library it cannot fully bind. It never finds a running client.
#include <windows.h>

extern "C" __declspec(dllexport) bool TaskdeckForwardToRunningInstanceOf(const wchar_t*,
                                                                         const wchar_t*,
                                                                         const wchar_t*) {
  return false;
}
