// The task relay: started by a jump-list task, it hands the task to the
// running client or starts the client with it. It has no window.
#include <windows.h>
#include <shellapi.h>

#include <platform/best_effort.h>
#include <platform/client_names.h>

#include <string>

#include "application_folder.h"
#include "taskdeck_binding.h"

namespace {

constexpr int kExitDone = 0;
// Tells that nothing was forwarded or started: the relay's own path is
// unreadable or may have been cut, or the plug-in library cannot be bound.
constexpr int kExitFailed = 1;

constexpr DWORD kRelayPathCapacity = MAX_PATH;
constexpr uint64_t kLaunchArgumentCapacity = 256;

int RunRelay() {
  wchar_t relay_path[kRelayPathCapacity];
  const DWORD length = GetModuleFileNameW(nullptr, relay_path, kRelayPathCapacity);
  if (length == 0 || length == kRelayPathCapacity) return kExitFailed;

  const std::wstring application_folder =
      task_relay::ApplicationFolder(std::wstring(relay_path, length));
  // Looks the plug-in library up in the application folder from here on.
  SetDllDirectoryW(application_folder.c_str());
  const std::wstring client_path = application_folder + platform::kClientExecutableName;

  task_relay::TaskdeckBinding taskdeck;
  auto forward = taskdeck.ForwardToRunningInstanceOf();
  if (forward == nullptr) return kExitFailed;
  if (forward(platform::kClientWindowClass, platform::kClientWindowTitle, client_path.c_str())) {
    return kExitDone;
  }

  auto get_launch_argument = taskdeck.GetLaunchArgument();
  if (get_launch_argument == nullptr) return kExitFailed;
  wchar_t launch_argument[kLaunchArgumentCapacity];
  const bool has_argument = get_launch_argument(launch_argument, kLaunchArgumentCapacity) != 0;
  // Goes past a client that cannot be started, which leaves nothing more to
  // do.
  platform::BestEffort(ShellExecuteW(nullptr, nullptr, client_path.c_str(),
                                     has_argument ? launch_argument : nullptr,
                                     application_folder.c_str(), SW_SHOWNORMAL));
  return kExitDone;
}

}  // namespace

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) { return RunRelay(); }
