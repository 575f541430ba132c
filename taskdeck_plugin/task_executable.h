// The process-wide executable that jump-list tasks start; empty means the
// host executable itself.
#ifndef TASKDECK_PLUGIN_TASK_EXECUTABLE_H_
#define TASKDECK_PLUGIN_TASK_EXECUTABLE_H_

#include <string>

namespace taskdeck {

// Replaces the path; null makes it empty again. Takes no lock: the host sets
// it on the thread that publishes, before the publications that should use
// it.
void SetTaskExecutable(const wchar_t* path);

const std::wstring& TaskExecutable();

}  // namespace taskdeck

#endif  // TASKDECK_PLUGIN_TASK_EXECUTABLE_H_
