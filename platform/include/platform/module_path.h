// The full path of a loaded module, however long.
#ifndef PLATFORM_MODULE_PATH_H_
#define PLATFORM_MODULE_PATH_H_

#include <windows.h>

#include <string>

namespace platform {

// Returns the path of module (null: this process's executable) whole, growing
// the buffer from MAX_PATH by doubling until the path fits; empty when it
// cannot be read.
std::wstring GetModulePath(HMODULE module = nullptr);

}  // namespace platform

#endif  // PLATFORM_MODULE_PATH_H_
