// Owners of kernel objects, registry keys, loaded libraries and local
// memory.
#ifndef WIN_RESOURCES_SCOPED_HANDLES_H_
#define WIN_RESOURCES_SCOPED_HANDLES_H_

#include <windows.h>

#include "win_resources/scoped_resource.h"

namespace win_resources {

struct KernelHandleTraits {
  static HANDLE Invalid() { return nullptr; }
  static void Close(HANDLE h) { CloseHandle(h); }
};
// Functions that fail with INVALID_HANDLE_VALUE (CreateFile,
// CreateToolhelp32Snapshot).
struct FileHandleTraits {
  static HANDLE Invalid() { return INVALID_HANDLE_VALUE; }
  static void Close(HANDLE h) { CloseHandle(h); }
};
// A directory listing from FindFirstFileW.
struct FindHandleTraits {
  static HANDLE Invalid() { return INVALID_HANDLE_VALUE; }
  static void Close(HANDLE h) { FindClose(h); }
};
struct RegistryKeyTraits {
  static HKEY Invalid() { return nullptr; }
  static void Close(HKEY key) { RegCloseKey(key); }
};
struct LibraryTraits {
  static HMODULE Invalid() { return nullptr; }
  static void Close(HMODULE module) { FreeLibrary(module); }
};
struct LocalMemoryTraits {
  static HLOCAL Invalid() { return nullptr; }
  static void Close(HLOCAL memory) { LocalFree(memory); }
};

using ScopedHandle = ScopedResource<KernelHandleTraits>;
using ScopedFileHandle = ScopedResource<FileHandleTraits>;
using ScopedFindHandle = ScopedResource<FindHandleTraits>;
using ScopedRegKey = ScopedResource<RegistryKeyTraits>;
using ScopedLibrary = ScopedResource<LibraryTraits>;
using ScopedLocalMemory = ScopedResource<LocalMemoryTraits>;

}  // namespace win_resources

#endif  // WIN_RESOURCES_SCOPED_HANDLES_H_
