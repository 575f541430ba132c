// The forwarding message: a WM_COPYDATA that hands an action identifier to
// the main window of the running instance.
#ifndef TASKDECK_PLUGIN_FORWARDING_MESSAGE_H_
#define TASKDECK_PLUGIN_FORWARDING_MESSAGE_H_

#include <windows.h>

#include <optional>
#include <string>

namespace taskdeck {

// Tells our message from other WM_COPYDATA traffic: "TKD1" in dwData.
constexpr ULONG_PTR kForwardMessageTag = 0x544B4431;
constexpr UINT kForwardSendTimeoutMs = 3000;

// Sends the identifier (empty: only brings the window forward) and waits at
// most the time-out, giving up at once on a hung window. Reports no outcome:
// the receiver either takes the message or ignores it.
void SendForwardMessage(HWND window, const std::string& action);

// Returns the forwarding message's data if message and lparam are one, else
// null.
const COPYDATASTRUCT* AsForwardMessage(UINT message, LPARAM lparam);

// Returns the identifier the message carries when its payload is one (1 to 64
// bytes, a valid identifier); otherwise nothing.
std::optional<std::string> ForwardedAction(const COPYDATASTRUCT& data);

// Sends this process's launch action to the running instance, letting it take
// the foreground. Returns false when no instance was found.
bool ForwardToRunningInstance(const wchar_t* window_class, const wchar_t* window_title,
                              const wchar_t* executable_path);

}  // namespace taskdeck

#endif  // TASKDECK_PLUGIN_FORWARDING_MESSAGE_H_
