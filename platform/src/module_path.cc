#include "platform/module_path.h"

namespace platform {

std::wstring GetModulePath(HMODULE module) {
  std::wstring path(MAX_PATH, L'\0');
  for (;;) {
    const DWORD size = static_cast<DWORD>(path.size());
    const DWORD length = GetModuleFileNameW(module, &path[0], size);
    if (length == 0) return std::wstring();
    if (length < size) {
      path.resize(length);
      return path;
    }
    // Tries again with twice the room: the path was cut to fit.
    path.resize(path.size() * 2);
  }
}

}  // namespace platform
