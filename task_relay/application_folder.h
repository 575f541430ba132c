// Where the relay finds the client: the folder above its own.
#ifndef TASK_RELAY_APPLICATION_FOLDER_H_
#define TASK_RELAY_APPLICATION_FOLDER_H_

#include <string>

namespace task_relay {

// Returns the relay's path without its file name and without its folder's
// name, so with a trailing backslash: "C:\App\tools\task_relay.exe" gives
// "C:\App\". Returns empty when no folder is left above the relay's.
std::wstring ApplicationFolder(const std::wstring& relay_path);

}  // namespace task_relay

#endif  // TASK_RELAY_APPLICATION_FOLDER_H_
