#include "task_target.h"

#include <windows.h>
#include <shlwapi.h>

namespace taskdeck {

std::wstring GetModuleFilePath() {
  std::wstring path(MAX_PATH, L'\0');
  for (;;) {
    const DWORD size = static_cast<DWORD>(path.size());
    const DWORD length = GetModuleFileNameW(nullptr, &path[0], size);
    if (length == 0) return std::wstring();
    if (length < size) {
      path.resize(length);
      return path;
    }
    // The path was cut to fit: try again with twice the room.
    path.resize(path.size() * 2);
  }
}

std::wstring ResolveTaskTarget(const std::wstring& module_path,
                               const std::wstring& task_executable) {
  if (task_executable.empty()) return module_path;
  if (!PathIsRelativeW(task_executable.c_str())) return task_executable;
  const size_t backslash = module_path.rfind(L'\\');
  const std::wstring folder =
      backslash == std::wstring::npos ? std::wstring() : module_path.substr(0, backslash + 1);
  return folder + task_executable;
}

}  // namespace taskdeck
