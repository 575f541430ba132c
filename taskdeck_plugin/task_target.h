// Which executable a jump-list task starts.
#ifndef TASKDECK_PLUGIN_TASK_TARGET_H_
#define TASKDECK_PLUGIN_TASK_TARGET_H_

#include <string>

namespace taskdeck {

// Returns the executable a task starts: module_path when task_executable is
// empty, a relative task_executable appended to the module path's folder
// (with its backslash, not normalised), an absolute one unchanged.
std::wstring ResolveTaskTarget(const std::wstring& module_path,
                               const std::wstring& task_executable);

}  // namespace taskdeck

#endif  // TASKDECK_PLUGIN_TASK_TARGET_H_
