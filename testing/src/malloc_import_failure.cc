#include "test_support/malloc_import_failure.h"

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace test_support {

namespace {

using MallocFunction = void*(__cdecl*)(size_t);

std::atomic<int> g_calls{0};
std::atomic<int> g_failing_call{0};
MallocFunction g_malloc = nullptr;

void* __cdecl CountingMalloc(size_t size) {
  const int call = ++g_calls;
  if (call == g_failing_call) {
    errno = ENOMEM;
    return nullptr;
  }
  return g_malloc(size);
}

// The import address table entry through which module calls function of
// dll, or null.
void** FindImportSlot(HMODULE module, const char* dll, const char* function) {
  auto* base = reinterpret_cast<unsigned char*>(module);
  const auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(base);
  const auto* nt = reinterpret_cast<const IMAGE_NT_HEADERS*>(base + dos->e_lfanew);
  const IMAGE_DATA_DIRECTORY& imports =
      nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT];
  if (imports.Size == 0) return nullptr;
  for (auto* descriptor = reinterpret_cast<IMAGE_IMPORT_DESCRIPTOR*>(base + imports.VirtualAddress);
       descriptor->Name != 0; ++descriptor) {
    if (_stricmp(reinterpret_cast<const char*>(base + descriptor->Name), dll) != 0) continue;
    const DWORD names_offset = descriptor->OriginalFirstThunk != 0 ? descriptor->OriginalFirstThunk
                                                                   : descriptor->FirstThunk;
    auto* name = reinterpret_cast<IMAGE_THUNK_DATA*>(base + names_offset);
    auto* slot = reinterpret_cast<IMAGE_THUNK_DATA*>(base + descriptor->FirstThunk);
    for (; name->u1.AddressOfData != 0; ++name, ++slot) {
      if (IMAGE_SNAP_BY_ORDINAL(name->u1.Ordinal)) continue;
      const auto* by_name =
          reinterpret_cast<const IMAGE_IMPORT_BY_NAME*>(base + name->u1.AddressOfData);
      if (std::strcmp(reinterpret_cast<const char*>(by_name->Name), function) == 0) {
        return reinterpret_cast<void**>(&slot->u1.Function);
      }
    }
  }
  return nullptr;
}

bool WriteSlot(void** slot, void* value) {
  DWORD protection = 0;
  if (!VirtualProtect(slot, sizeof(*slot), PAGE_READWRITE, &protection)) return false;
  *slot = value;
  VirtualProtect(slot, sizeof(*slot), protection, &protection);
  return true;
}

}  // namespace

MallocImportFailure::MallocImportFailure(HMODULE module, int nth_call) {
  void** slot = module != nullptr ? FindImportSlot(module, "msvcrt.dll", "malloc") : nullptr;
  if (slot == nullptr) return;
  original_ = *slot;
  g_malloc = reinterpret_cast<MallocFunction>(original_);
  g_calls = 0;
  g_failing_call = nth_call;
  if (WriteSlot(slot, reinterpret_cast<void*>(&CountingMalloc))) slot_ = slot;
}

MallocImportFailure::~MallocImportFailure() {
  if (slot_ != nullptr) WriteSlot(slot_, original_);
  g_failing_call = 0;
}

bool MallocImportFailure::failed() const {
  return slot_ != nullptr && g_failing_call > 0 && g_calls >= g_failing_call;
}

int MallocImportFailure::count() const { return g_calls; }

}  // namespace test_support
