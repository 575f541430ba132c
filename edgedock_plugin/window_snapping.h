// The thin layer between window messages and the snap engine: reads what the
// engine needs from Windows and rewrites the WINDOWPOS or RECT that the
// message carries in place.
#ifndef EDGEDOCK_PLUGIN_WINDOW_SNAPPING_H_
#define EDGEDOCK_PLUGIN_WINDOW_SNAPPING_H_

#include <windows.h>

#include <optional>

namespace edgedock {

// Runs the process's one snap engine, shared by every window whose snapping
// is on, on one message of a top-level window. Returns TRUE for WM_SIZING,
// which must then end the delegate chain, and no value for everything else.
std::optional<LRESULT> HandleSnapMessage(HWND window, UINT message, WPARAM wparam, LPARAM lparam);

}  // namespace edgedock

#endif  // EDGEDOCK_PLUGIN_WINDOW_SNAPPING_H_
