#include "launch_argument.h"

#include <windows.h>
#include <shellapi.h>

#include <platform/text_conversion.h>
#include <win_resources/scoped_handles.h>

#include <algorithm>
#include <cwchar>

#include "action_identifier.h"

namespace taskdeck {

namespace {

constexpr size_t kLaunchArgumentPrefixLength = std::size(kLaunchArgumentPrefix) - 1;

}  // namespace

std::string LaunchActionFromCommandLine(const wchar_t* command_line) {
  int count = 0;
  LPWSTR* arguments = CommandLineToArgvW(command_line, &count);
  if (arguments == nullptr) return std::string();
  win_resources::ScopedLocalMemory arguments_owner(arguments);

  std::string action;
  for (int index = 1; index < count; ++index) {
    // Compares a shorter argument up to its terminator, which never matches.
    if (std::wcsncmp(arguments[index], kLaunchArgumentPrefix, kLaunchArgumentPrefixLength) != 0) {
      continue;
    }
    action = platform::WideToUtf8(arguments[index] + kLaunchArgumentPrefixLength);
    break;
  }
  return IsValidActionIdentifier(action) ? action : std::string();
}

std::string ReadLaunchAction() { return LaunchActionFromCommandLine(GetCommandLineW()); }

std::wstring MakeLaunchArgument(const std::wstring& action) {
  return kLaunchArgumentPrefix + action;
}

uint64_t CopyLaunchArgument(const std::string& action, wchar_t* buffer, uint64_t buffer_length) {
  if (action.empty()) return 0;
  const std::wstring argument = MakeLaunchArgument(platform::Utf8ToWide(action));
  if (buffer == nullptr || buffer_length < argument.size() + 1) return 0;
  std::copy(argument.c_str(), argument.c_str() + argument.size() + 1, buffer);
  return argument.size();
}

}  // namespace taskdeck
