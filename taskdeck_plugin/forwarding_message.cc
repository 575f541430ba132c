#include "forwarding_message.h"

#include "action_identifier.h"
#include "launch_argument.h"
#include "running_instance.h"

namespace taskdeck {

void SendForwardMessage(HWND window, const std::string& action) {
  COPYDATASTRUCT data = {};
  data.dwData = kForwardMessageTag;
  if (!action.empty()) {
    data.cbData = static_cast<DWORD>(action.size());
    // Lends the text to the message: the receiver only reads it, and the
    // message owns nothing.
    data.lpData = const_cast<char*>(action.data());
  }
  DWORD_PTR answer = 0;
  SendMessageTimeoutW(window, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&data), SMTO_ABORTIFHUNG,
                      kForwardSendTimeoutMs, &answer);
}

const COPYDATASTRUCT* AsForwardMessage(UINT message, LPARAM lparam) {
  if (message != WM_COPYDATA || lparam == 0) return nullptr;
  const auto* data = reinterpret_cast<const COPYDATASTRUCT*>(lparam);
  return data->dwData == kForwardMessageTag ? data : nullptr;
}

std::optional<std::string> ForwardedAction(const COPYDATASTRUCT& data) {
  if (data.cbData == 0 || data.cbData > kMaxActionIdentifierLength || data.lpData == nullptr) {
    return std::nullopt;
  }
  std::string action(static_cast<const char*>(data.lpData), data.cbData);
  if (!IsValidActionIdentifier(action)) return std::nullopt;
  return action;
}

bool ForwardToRunningInstance(const wchar_t* window_class, const wchar_t* window_title,
                              const wchar_t* executable_path) {
  const std::optional<RunningInstance> instance =
      FindRunningInstance(window_class, window_title, executable_path);
  if (!instance) return false;
  // Lets the running instance bring itself forward with the rights we have.
  AllowSetForegroundWindow(instance->process_id);
  SendForwardMessage(instance->window, ReadLaunchAction());
  return true;
}

}  // namespace taskdeck
