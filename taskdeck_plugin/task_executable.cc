#include "task_executable.h"

namespace taskdeck {

namespace {

std::wstring& TaskExecutableStorage() {
  static std::wstring path;  // lives until the library unloads
  return path;
}

}  // namespace

void SetTaskExecutable(const wchar_t* path) {
  if (path == nullptr) {
    TaskExecutableStorage().clear();
  } else {
    TaskExecutableStorage() = path;
  }
}

const std::wstring& TaskExecutable() { return TaskExecutableStorage(); }

}  // namespace taskdeck
