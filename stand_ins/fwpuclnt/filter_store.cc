#include "filter_store.h"

#include <fwpmu.h>
#include <win_constants/sdk_constants.h>

#include <cstring>
#include <iterator>
#include <string>

namespace wfp = win_constants::wfp;

namespace wfp_stand_in {

namespace {

constexpr uint32_t kStoreMagic = 0x53504657;  // "WFPS"
constexpr uint32_t kStoreVersion = 3;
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

// The engine's own sublayer, there from the start and never deleted.
void AddBuiltinSublayers(StoreData& store) {
  if (FindSublayer(store, wfp::kSublayerUniversal) != nullptr) return;
  for (StoredSublayer& slot : store.sublayers) {
    if (slot.in_use != 0) continue;
    slot = StoredSublayer{};
    slot.in_use = 1;
    slot.builtin = 1;
    slot.key = wfp::kSublayerUniversal;
    slot.weight = kUniversalSublayerWeight;
    constexpr wchar_t kName[] = L"WFP Built-in Universal Sublayer";
    slot.name_length = static_cast<uint32_t>(std::size(kName) - 1);
    std::memcpy(slot.name, kName, sizeof(kName));
    slot.description_length = -1;
    return;
  }
}

// Whether the process that opened session still runs (the same process, not
// a later one that got its id).
bool SessionProcessRuns(const StoredSession& session) {
  HANDLE process = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, session.process_id);
  if (process == nullptr) return GetLastError() == ERROR_ACCESS_DENIED;
  DWORD code = 0;
  bool runs = GetExitCodeProcess(process, &code) && code == STILL_ACTIVE &&
              ProcessCreated(process) == session.process_created;
  CloseHandle(process);
  return runs;
}

// Ends the dynamic sessions whose process has ended; their handles went with
// the process.
void SweepEndedSessions(StoreData& store) {
  for (StoredSession& session : store.sessions) {
    if (session.id == 0 || SessionProcessRuns(session)) continue;
    EndDynamicSession(store, session.id);
    --store.open_engines;
  }
}

}  // namespace

uint64_t ProcessCreated(HANDLE process) {
  FILETIME created{}, exited{}, kernel{}, user{};
  if (!GetProcessTimes(process, &created, &exited, &kernel, &user)) return 0;
  return (uint64_t{created.dwHighDateTime} << 32) | created.dwLowDateTime;
}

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
  if (data_ != nullptr) SweepEndedSessions(*data_);
}

StoreLock::~StoreLock() {
  if (mutex_ == nullptr) return;
  ReleaseMutex(mutex_);
  CloseHandle(mutex_);
}

StoredSublayer* FindSublayer(StoreData& store, const GUID& key) {
  const GUID& wanted = key == GUID{} ? wfp::kSublayerUniversal : key;
  for (StoredSublayer& sublayer : store.sublayers) {
    if (sublayer.in_use != 0 && sublayer.key == wanted) return &sublayer;
  }
  return nullptr;
}

bool InRunningEngine(const StoredFilter& filter) {
  return filter.id != 0 && filter.boot_window_only == 0;
}

void RestartEngine(StoreData& store, WfpStandInRestartReport* report) {
  WfpStandInRestartReport counts{};
  for (StoredSublayer& sublayer : store.sublayers) {
    if (sublayer.in_use == 0) continue;
    if (sublayer.builtin != 0 || (sublayer.flags & wfp::kSublayerFlagPersistent) != 0) {
      ++counts.sublayers_kept;
      continue;
    }
    sublayer.in_use = 0;
    ++counts.sublayers_removed;
  }
  AddBuiltinSublayers(store);
  uint64_t kept = 0;
  for (uint64_t slot = 0; slot < store.slots_used; ++slot) {
    StoredFilter& filter = store.filters[slot];
    if (filter.id == 0) continue;
    // A boot window lasts one boot: what acted at the last one is gone.
    if (filter.boot_window_only != 0) continue;
    if ((filter.flags & wfp::kFilterFlagBoottime) != 0) {
      filter.boot_window_only = 1;
      ++counts.boottime_filters_until_start;
    } else if ((filter.flags & wfp::kFilterFlagPersistent) != 0) {
      ++counts.persistent_filters_kept;
    } else {
      ++(filter.dynamic_session != 0 ? counts.dynamic_filters_removed
                                     : counts.static_filters_removed);
      continue;
    }
    if (kept != slot) store.filters[kept] = filter;
    ++kept;
  }
  for (uint64_t slot = kept; slot < store.slots_used; ++slot) store.filters[slot].id = 0;
  store.slots_used = kept;
  store.filter_count = static_cast<int64_t>(kept) - counts.boottime_filters_until_start;
  ++store.generation;
  if (store.next_id == 0) store.next_id = 1;
  if (store.next_session == 0) store.next_session = 1;
  store.open_engines = store.open_enums = store.open_blocks = store.invalid_frees = 0;
  std::memset(store.calls, 0, sizeof(store.calls));
  std::memset(store.faults, 0, sizeof(store.faults));
  std::memset(store.connect_changes, 0, sizeof(store.connect_changes));
  std::memset(store.sessions, 0, sizeof(store.sessions));
  if (report != nullptr) *report = counts;
}

void NoteFilterChange(StoreData& store, const GUID& layer) {
  if (layer == wfp::kLayerAleAuthConnectV4) ++store.connect_changes[0];
  if (layer == wfp::kLayerAleAuthConnectV6) ++store.connect_changes[1];
}

void RemoveFilter(StoreData& store, StoredFilter& filter) {
  if (InRunningEngine(filter)) {
    --store.filter_count;
    NoteFilterChange(store, filter.layer);
  }
  ReleaseSlot(store, filter);
}

void ReleaseSlot(StoreData& store, StoredFilter& slot) {
  slot.id = 0;
  // Trailing free slots are given back so that the store does not fill up
  // with holes at its end.
  while (store.slots_used > 0 && store.filters[store.slots_used - 1].id == 0) --store.slots_used;
}

void EndDynamicSession(StoreData& store, uint64_t id) {
  for (uint64_t slot = 0; slot < store.slots_used; ++slot) {
    StoredFilter& filter = store.filters[slot];
    if (filter.id != 0 && filter.dynamic_session == id) RemoveFilter(store, filter);
  }
  for (StoredSublayer& sublayer : store.sublayers) {
    if (sublayer.in_use != 0 && sublayer.dynamic_session == id) sublayer.in_use = 0;
  }
  for (StoredSession& session : store.sessions) {
    if (session.id == id) session = StoredSession{};
  }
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
