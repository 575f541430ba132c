// Owners of what the Windows Filtering Platform hands out.
#ifndef WIN_RESOURCES_SCOPED_WFP_H_
#define WIN_RESOURCES_SCOPED_WFP_H_

#include <windows.h>

#include <fwpmu.h>

#include "win_resources/scoped_resource.h"

namespace win_resources {

// A filtering-engine session from FwpmEngineOpen0.
struct WfpEngineTraits {
  static HANDLE Invalid() { return nullptr; }
  static void Close(HANDLE engine) { FwpmEngineClose0(engine); }
};
// A block that the filtering engine handed out (FwpmFilterEnum0 pages,
// FwpmGetAppIdFromFileName0 identifiers); T is the pointee type.
template <typename T>
struct WfpMemoryTraits {
  static T* Invalid() { return nullptr; }
  static void Close(T* memory) {
    void* block = memory;
    FwpmFreeMemory0(&block);
  }
};

using ScopedWfpEngine = ScopedResource<WfpEngineTraits>;
template <typename T>
using ScopedWfpMemory = ScopedResource<WfpMemoryTraits<T>>;

// A filter enumeration of one engine session (FwpmFilterCreateEnumHandle0):
// destroying it needs the session, which must outlive the owner.
class ScopedWfpFilterEnum {
 public:
  explicit ScopedWfpFilterEnum(HANDLE engine) : engine_(engine) {}
  ~ScopedWfpFilterEnum() { reset(); }
  ScopedWfpFilterEnum(const ScopedWfpFilterEnum&) = delete;
  ScopedWfpFilterEnum& operator=(const ScopedWfpFilterEnum&) = delete;

  HANDLE get() const { return handle_; }
  explicit operator bool() const { return handle_ != nullptr; }
  // For FwpmFilterCreateEnumHandle0: destroys the current enumeration first.
  HANDLE* receive() {
    reset();
    return &handle_;
  }
  void reset() {
    if (handle_ != nullptr) FwpmFilterDestroyEnumHandle0(engine_, std::exchange(handle_, nullptr));
  }

 private:
  HANDLE engine_;
  HANDLE handle_ = nullptr;
};

}  // namespace win_resources

#endif  // WIN_RESOURCES_SCOPED_WFP_H_
