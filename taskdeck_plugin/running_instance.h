// Finds the main window of an already running instance of a program.
#ifndef TASKDECK_PLUGIN_RUNNING_INSTANCE_H_
#define TASKDECK_PLUGIN_RUNNING_INSTANCE_H_

#include <windows.h>

#include <optional>
#include <string>

namespace taskdeck {

struct RunningInstance {
  HWND window;
  DWORD process_id;
};

// Returns the first top-level window in Z order with the class and title
// (null matches any) whose process runs executable_path, compared without
// regard to letter case; a null executable_path takes any process. A process
// whose image path cannot be read has the empty path.
std::optional<RunningInstance> FindRunningInstance(const wchar_t* window_class,
                                                   const wchar_t* window_title,
                                                   const wchar_t* executable_path);

// Returns the full Win32 image path of a process, or empty when it cannot be
// opened or its path does not fit in MAX_PATH characters.
std::wstring ProcessImagePath(DWORD process_id);

}  // namespace taskdeck

#endif  // TASKDECK_PLUGIN_RUNNING_INSTANCE_H_
