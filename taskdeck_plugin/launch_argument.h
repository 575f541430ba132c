// The launch argument "--taskdeck=<action>" that a jump-list task puts on
// the command line of the executable it starts.
#ifndef TASKDECK_PLUGIN_LAUNCH_ARGUMENT_H_
#define TASKDECK_PLUGIN_LAUNCH_ARGUMENT_H_

#include <cstdint>
#include <string>

namespace taskdeck {

constexpr wchar_t kLaunchArgumentPrefix[] = L"--taskdeck=";

// Returns the action of a command line (the program path is never examined):
// the rest of the first argument that begins with the prefix,
// case-sensitively, if that is a valid identifier; otherwise empty. Ignores
// later arguments even when the first match is invalid.
std::string LaunchActionFromCommandLine(const wchar_t* command_line);

// Returns the action of this process's own command line, or empty.
std::string ReadLaunchAction();

// Returns the argument of a jump-list task: the prefix followed by action.
std::wstring MakeLaunchArgument(const std::wstring& action);

// Copies the launch argument for action with its terminator into buffer and
// returns its length; 0 and the buffer untouched when action is empty, the
// buffer is null or it holds fewer than length + 1 characters.
uint64_t CopyLaunchArgument(const std::string& action, wchar_t* buffer, uint64_t buffer_length);

}  // namespace taskdeck

#endif  // TASKDECK_PLUGIN_LAUNCH_ARGUMENT_H_
