#include "filter_store.h"

#include <fwpmu.h>
#include <win_constants/sdk_constants.h>

#include <cstring>
#include <string>

namespace wfp_stand_in {

namespace {

constexpr uint32_t kStoreMagic = 0x53504657;  // "WFPS"
constexpr uint32_t kStoreVersion = 1;
constexpr wchar_t kMutexName[] = L"MirovelWfpStandInStore";

std::wstring StorePath() {
  wchar_t folder[MAX_PATH] = {};
  DWORD length = GetEnvironmentVariableW(L"ProgramData", folder, MAX_PATH);
  std::wstring path = (length == 0 || length >= MAX_PATH) ? L"C:\\ProgramData" : folder;
  path += L"\\MirovelWfpStandIn";
  CreateDirectoryW(path.c_str(), nullptr);
  return path + L"\\engine-state.bin";
}

// The view is mapped once per process and stays mapped until it ends; the
// mutex serialises every access to it.
StoreData* MapStore() {
  static StoreData* mapped = []() -> StoreData* {
    HANDLE file = CreateFileW(StorePath().c_str(), GENERIC_READ | GENERIC_WRITE,
                              FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return nullptr;
    ULARGE_INTEGER size;
    size.QuadPart = sizeof(StoreData);
    HANDLE mapping =
        CreateFileMappingW(file, nullptr, PAGE_READWRITE, size.HighPart, size.LowPart, nullptr);
    CloseHandle(file);
    if (mapping == nullptr) return nullptr;
    void* view = MapViewOfFile(mapping, FILE_MAP_ALL_ACCESS, 0, 0, sizeof(StoreData));
    CloseHandle(mapping);
    return static_cast<StoreData*>(view);
  }();
  return mapped;
}

}  // namespace

StoreLock::StoreLock() {
  mutex_ = CreateMutexW(nullptr, FALSE, kMutexName);
  if (mutex_ == nullptr) return;
  DWORD wait = WaitForSingleObject(mutex_, INFINITE);
  // An owner that died mid-update leaves at worst one half-written filter.
  if (wait != WAIT_OBJECT_0 && wait != WAIT_ABANDONED) {
    CloseHandle(mutex_);
    mutex_ = nullptr;
    return;
  }
  data_ = MapStore();
  if (data_ != nullptr && (data_->magic != kStoreMagic || data_->version != kStoreVersion)) {
    std::memset(data_, 0, sizeof(StoreData));
    data_->magic = kStoreMagic;
    data_->version = kStoreVersion;
    RestartEngine(*data_);
  }
}

StoreLock::~StoreLock() {
  if (mutex_ == nullptr) return;
  ReleaseMutex(mutex_);
  CloseHandle(mutex_);
}

void RestartEngine(StoreData& store) {
  uint64_t kept = 0;
  for (uint64_t slot = 0; slot < store.slots_used; ++slot) {
    const StoredFilter& filter = store.filters[slot];
    if (filter.id == 0 || (filter.flags & FWPM_FILTER_FLAG_PERSISTENT) == 0) continue;
    if (kept != slot) store.filters[kept] = filter;
    ++kept;
  }
  for (uint64_t slot = kept; slot < store.slots_used; ++slot) store.filters[slot].id = 0;
  store.slots_used = kept;
  store.filter_count = static_cast<int64_t>(kept);
  ++store.generation;
  if (store.next_id == 0) store.next_id = 1;
  store.open_engines = store.open_enums = store.open_blocks = store.invalid_frees = 0;
  std::memset(store.calls, 0, sizeof(store.calls));
  std::memset(store.faults, 0, sizeof(store.faults));
}

bool CountCallAndCheckFault(StoreData& store, WfpStandInFunction function, DWORD& code) {
  ++store.calls[function];
  FaultRule& fault = store.faults[function];
  if (fault.nth == 0) return false;
  if (++fault.seen != fault.nth) return false;
  code = fault.code;
  fault = FaultRule{};
  return true;
}

}  // namespace wfp_stand_in
