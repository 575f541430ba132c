// The WFP management calls that the plug-in imports, with the contracts of
// the real engine, and the stand-in's own calls for tests (wfp_stand_in.h).
//
// Engine and enumeration handles and handed-out memory belong to the process
// that got them; filters, the accounting and the faults live in the shared
// store (filter_store.h).
#include <windows.h>

#include <fwpmu.h>
#include <rpc.h>
#include <win_constants/sdk_constants.h>

#include <cstring>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "app_id.h"
#include "filter_records.h"
#include "filter_store.h"
#include "flow_evaluator.h"
#include "include/wfp_stand_in.h"

namespace wfp_stand_in {
namespace {

// What a client sees when the engine cannot be reached.
constexpr DWORD kEngineUnavailable = RPC_S_SERVER_UNAVAILABLE;
constexpr UINT32 kRpcAuthnDefault = 0xFFFFFFFF;

struct EngineSession {
  uint64_t generation;
  bool dynamic;
  std::vector<uint64_t> dynamic_filters;  // deleted when the session closes
};

struct EnumSession {
  uint64_t generation;
  EngineSession* engine;
  std::vector<StoredFilter> snapshot;  // taken when the handle is created
  size_t cursor = 0;
};

// Process-local bookkeeping, guarded by its own lock (taken inside the
// store's lock where both are needed).
std::mutex local_mutex;
std::set<EngineSession*> engines;
std::set<EnumSession*> enums;
std::map<void*, uint64_t> blocks;  // block -> generation it was handed out in

// The engine session of handle, or null when it is not one of this process
// or is from before a restart.
EngineSession* FindEngine(const StoreData& store, HANDLE handle) {
  std::lock_guard<std::mutex> lock(local_mutex);
  auto* session = static_cast<EngineSession*>(handle);
  if (engines.count(session) == 0 || session->generation != store.generation) return nullptr;
  return session;
}

void* HandOut(StoreData& store, size_t bytes) {
  void* block = HeapAlloc(GetProcessHeap(), HEAP_ZERO_MEMORY, bytes == 0 ? 1 : bytes);
  if (block == nullptr) return nullptr;
  std::lock_guard<std::mutex> lock(local_mutex);
  blocks[block] = store.generation;
  ++store.open_blocks;
  return block;
}

StoredFilter* FindFilter(StoreData& store, uint64_t id) {
  for (uint64_t slot = 0; slot < store.slots_used; ++slot) {
    if (store.filters[slot].id == id) return &store.filters[slot];
  }
  return nullptr;
}

// Trailing free slots are given back so that the store does not fill up with
// holes at its end.
void ReleaseSlot(StoreData& store, StoredFilter& slot) {
  slot.id = 0;
  while (store.slots_used > 0 && store.filters[store.slots_used - 1].id == 0) --store.slots_used;
}

void RemoveFilter(StoreData& store, StoredFilter& filter) {
  --store.filter_count;
  ReleaseSlot(store, filter);
}

// A free slot: the end of the used range, or, when that is full, the first
// hole.
StoredFilter* FreeSlot(StoreData& store) {
  if (store.slots_used < kMaxFilters) return &store.filters[store.slots_used++];
  for (uint64_t slot = 0; slot < kMaxFilters; ++slot) {
    if (store.filters[slot].id == 0) return &store.filters[slot];
  }
  return nullptr;
}

GUID NewKey(uint64_t id) {
  GUID key{};
  if (UuidCreate(&key) != RPC_S_OK) std::memcpy(&key, &id, sizeof(id));
  return key;
}

}  // namespace
}  // namespace wfp_stand_in

using namespace wfp_stand_in;  // NOLINT: the exports are global C functions.

#define WFP_EXPORT extern "C" __declspec(dllexport)

WFP_EXPORT DWORD WINAPI FwpmEngineOpen0(const wchar_t* serverName, UINT32 authnService,
                                        SEC_WINNT_AUTH_IDENTITY_W* /*authIdentity*/,
                                        const FWPM_SESSION0* session, HANDLE* engineHandle) {
  StoreLock store_lock;
  StoreData* store = store_lock.data();
  if (store == nullptr) return kEngineUnavailable;
  DWORD fault = 0;
  if (CountCallAndCheckFault(*store, kWfpEngineOpen, fault)) return fault;
  if (engineHandle == nullptr) return ERROR_INVALID_PARAMETER;
  // Only the local engine exists here.
  if (serverName != nullptr && serverName[0] != L'\0') return EPT_S_NOT_REGISTERED;
  if (authnService != kRpcAuthnWinNt && authnService != kRpcAuthnDefault) {
    return ERROR_INVALID_PARAMETER;
  }
  auto* engine = new EngineSession{
      store->generation, session != nullptr && (session->flags & FWPM_SESSION_FLAG_DYNAMIC), {}};
  {
    std::lock_guard<std::mutex> lock(local_mutex);
    engines.insert(engine);
  }
  ++store->open_engines;
  *engineHandle = engine;
  return 0;
}

WFP_EXPORT DWORD WINAPI FwpmEngineClose0(HANDLE engineHandle) {
  StoreLock store_lock;
  StoreData* store = store_lock.data();
  if (store == nullptr) return kEngineUnavailable;
  DWORD fault = 0;
  if (CountCallAndCheckFault(*store, kWfpEngineClose, fault)) return fault;
  EngineSession* engine = FindEngine(*store, engineHandle);
  if (engine == nullptr) {
    // A handle from before a restart is gone for good; forget it quietly.
    std::lock_guard<std::mutex> lock(local_mutex);
    auto* stale = static_cast<EngineSession*>(engineHandle);
    if (engines.erase(stale) != 0) delete stale;
    return ERROR_INVALID_HANDLE;
  }
  for (uint64_t id : engine->dynamic_filters) {
    if (StoredFilter* filter = FindFilter(*store, id)) RemoveFilter(*store, *filter);
  }
  {
    std::lock_guard<std::mutex> lock(local_mutex);
    engines.erase(engine);
  }
  // Enumeration handles are not closed with their engine: a client that
  // forgets to destroy one shows up in the accounting.
  delete engine;
  --store->open_engines;
  return 0;
}

WFP_EXPORT DWORD WINAPI FwpmFilterAdd0(HANDLE engineHandle, const FWPM_FILTER0* filter,
                                       PSECURITY_DESCRIPTOR /*sd*/, UINT64* id) {
  StoreLock store_lock;
  StoreData* store = store_lock.data();
  if (store == nullptr) return kEngineUnavailable;
  DWORD fault = 0;
  if (CountCallAndCheckFault(*store, kWfpFilterAdd, fault)) return fault;
  EngineSession* engine = FindEngine(*store, engineHandle);
  if (engine == nullptr) return ERROR_INVALID_HANDLE;
  if (filter == nullptr) return static_cast<DWORD>(FWP_E_NULL_POINTER);
  DWORD status = CheckFilter(*filter);
  if (status != 0) return status;
  if (engine->dynamic && (filter->flags & FWPM_FILTER_FLAG_PERSISTENT) != 0) {
    return static_cast<DWORD>(FWP_E_DYNAMIC_SESSION_IN_PROGRESS);
  }
  GUID key = filter->filterKey;
  if (key != GUID{}) {
    for (uint64_t slot = 0; slot < store->slots_used; ++slot) {
      if (store->filters[slot].id != 0 && store->filters[slot].key == key) {
        return static_cast<DWORD>(FWP_E_ALREADY_EXISTS);
      }
    }
  }
  StoredFilter* slot = FreeSlot(*store);
  if (slot == nullptr) return ERROR_NOT_ENOUGH_MEMORY;
  uint64_t new_id = store->next_id;
  if (key == GUID{}) key = NewKey(new_id);
  status = StoreFilter(*filter, new_id, key, *slot);
  if (status != 0) {
    ReleaseSlot(*store, *slot);
    return status;
  }
  ++store->next_id;
  ++store->filter_count;
  if (engine->dynamic) engine->dynamic_filters.push_back(new_id);
  if (id != nullptr) *id = new_id;
  return 0;
}

WFP_EXPORT DWORD WINAPI FwpmFilterCreateEnumHandle0(HANDLE engineHandle,
                                                    const FWPM_FILTER_ENUM_TEMPLATE0* enumTemplate,
                                                    HANDLE* enumHandle) {
  StoreLock store_lock;
  StoreData* store = store_lock.data();
  if (store == nullptr) return kEngineUnavailable;
  DWORD fault = 0;
  if (CountCallAndCheckFault(*store, kWfpFilterCreateEnumHandle, fault)) return fault;
  EngineSession* engine = FindEngine(*store, engineHandle);
  if (engine == nullptr) return ERROR_INVALID_HANDLE;
  if (enumHandle == nullptr) return static_cast<DWORD>(FWP_E_NULL_POINTER);
  auto* session = new EnumSession{store->generation, engine, {}, 0};
  for (uint64_t slot = 0; slot < store->slots_used; ++slot) {
    const StoredFilter& filter = store->filters[slot];
    if (filter.id == 0) continue;
    // Of a template only the layer is honoured here.
    if (enumTemplate != nullptr && enumTemplate->layerKey != GUID{} &&
        enumTemplate->layerKey != filter.layer) {
      continue;
    }
    session->snapshot.push_back(filter);
  }
  {
    std::lock_guard<std::mutex> lock(local_mutex);
    enums.insert(session);
  }
  ++store->open_enums;
  *enumHandle = session;
  return 0;
}

WFP_EXPORT DWORD WINAPI FwpmFilterEnum0(HANDLE engineHandle, HANDLE enumHandle,
                                        UINT32 numEntriesRequested, FWPM_FILTER0*** entries,
                                        UINT32* numEntriesReturned) {
  StoreLock store_lock;
  StoreData* store = store_lock.data();
  if (store == nullptr) return kEngineUnavailable;
  DWORD fault = 0;
  if (CountCallAndCheckFault(*store, kWfpFilterEnum, fault)) return fault;
  EngineSession* engine = FindEngine(*store, engineHandle);
  if (engine == nullptr) return ERROR_INVALID_HANDLE;
  if (entries == nullptr || numEntriesReturned == nullptr) {
    return static_cast<DWORD>(FWP_E_NULL_POINTER);
  }
  auto* session = static_cast<EnumSession*>(enumHandle);
  {
    std::lock_guard<std::mutex> lock(local_mutex);
    if (enums.count(session) == 0 || session->generation != store->generation) {
      return static_cast<DWORD>(FWP_E_INVALID_ENUMERATOR);
    }
  }
  if (session->engine != engine) return static_cast<DWORD>(FWP_E_WRONG_SESSION);
  *entries = nullptr;
  *numEntriesReturned = 0;
  size_t remaining = session->snapshot.size() - session->cursor;
  size_t count = remaining < numEntriesRequested ? remaining : numEntriesRequested;
  if (count == 0) return 0;
  std::vector<const StoredFilter*> page;
  for (size_t i = 0; i < count; ++i) page.push_back(&session->snapshot[session->cursor + i]);
  auto* block = static_cast<uint8_t*>(HandOut(*store, PageSize(page.data(), count)));
  if (block == nullptr) return ERROR_NOT_ENOUGH_MEMORY;
  *entries = WritePage(page.data(), count, block);
  *numEntriesReturned = static_cast<UINT32>(count);
  session->cursor += count;
  return 0;
}

WFP_EXPORT DWORD WINAPI FwpmFilterDestroyEnumHandle0(HANDLE engineHandle, HANDLE enumHandle) {
  StoreLock store_lock;
  StoreData* store = store_lock.data();
  if (store == nullptr) return kEngineUnavailable;
  DWORD fault = 0;
  if (CountCallAndCheckFault(*store, kWfpFilterDestroyEnumHandle, fault)) return fault;
  EngineSession* engine = FindEngine(*store, engineHandle);
  if (engine == nullptr) return ERROR_INVALID_HANDLE;
  auto* session = static_cast<EnumSession*>(enumHandle);
  {
    std::lock_guard<std::mutex> lock(local_mutex);
    if (enums.count(session) == 0) return static_cast<DWORD>(FWP_E_INVALID_ENUMERATOR);
    if (session->engine != engine) return static_cast<DWORD>(FWP_E_WRONG_SESSION);
    enums.erase(session);
  }
  if (session->generation == store->generation) --store->open_enums;
  delete session;
  return 0;
}

WFP_EXPORT DWORD WINAPI FwpmFilterDeleteById0(HANDLE engineHandle, UINT64 id) {
  StoreLock store_lock;
  StoreData* store = store_lock.data();
  if (store == nullptr) return kEngineUnavailable;
  DWORD fault = 0;
  if (CountCallAndCheckFault(*store, kWfpFilterDeleteById, fault)) return fault;
  if (FindEngine(*store, engineHandle) == nullptr) return ERROR_INVALID_HANDLE;
  StoredFilter* filter = id == 0 ? nullptr : FindFilter(*store, id);
  if (filter == nullptr) return static_cast<DWORD>(FWP_E_FILTER_NOT_FOUND);
  RemoveFilter(*store, *filter);
  return 0;
}

WFP_EXPORT DWORD WINAPI FwpmGetAppIdFromFileName0(const wchar_t* fileName, FWP_BYTE_BLOB** appId) {
  StoreLock store_lock;
  StoreData* store = store_lock.data();
  if (store == nullptr) return kEngineUnavailable;
  DWORD fault = 0;
  if (CountCallAndCheckFault(*store, kWfpGetAppIdFromFileName, fault)) return fault;
  if (appId == nullptr) return ERROR_INVALID_PARAMETER;
  std::wstring text;
  DWORD status = AppIdFromFileName(fileName, true, text);
  if (status != 0) return status;
  UINT32 bytes = static_cast<UINT32>((text.size() + 1) * sizeof(wchar_t));
  auto* blob = static_cast<FWP_BYTE_BLOB*>(HandOut(*store, sizeof(FWP_BYTE_BLOB) + bytes));
  if (blob == nullptr) return ERROR_NOT_ENOUGH_MEMORY;
  blob->size = bytes;
  blob->data = reinterpret_cast<UINT8*>(blob + 1);
  std::memcpy(blob->data, text.c_str(), bytes);
  *appId = blob;
  return 0;
}

WFP_EXPORT void WINAPI FwpmFreeMemory0(void** p) {
  StoreLock store_lock;
  StoreData* store = store_lock.data();
  if (store != nullptr) ++store->calls[kWfpFreeMemory];
  if (p == nullptr || *p == nullptr) return;
  uint64_t generation = 0;
  {
    std::lock_guard<std::mutex> lock(local_mutex);
    auto found = blocks.find(*p);
    if (found == blocks.end()) {
      // Freeing what the engine never handed out (or freeing twice) corrupts
      // the heap on Windows; here it is counted and otherwise ignored.
      if (store != nullptr) ++store->invalid_frees;
      return;
    }
    generation = found->second;
    blocks.erase(found);
  }
  HeapFree(GetProcessHeap(), 0, *p);
  *p = nullptr;
  if (store != nullptr && generation == store->generation) --store->open_blocks;
}

WFP_EXPORT DWORD WINAPI WfpStandInRestart(void) {
  StoreLock store_lock;
  StoreData* store = store_lock.data();
  if (store == nullptr) return kEngineUnavailable;
  RestartEngine(*store);
  return 0;
}

WFP_EXPORT DWORD WINAPI WfpStandInGetAccounting(WfpStandInAccounting* accounting) {
  if (accounting == nullptr) return ERROR_INVALID_PARAMETER;
  StoreLock store_lock;
  StoreData* store = store_lock.data();
  if (store == nullptr) return kEngineUnavailable;
  accounting->open_engines = store->open_engines;
  accounting->open_enums = store->open_enums;
  accounting->open_blocks = store->open_blocks;
  accounting->invalid_frees = store->invalid_frees;
  accounting->filter_count = store->filter_count;
  std::memcpy(accounting->calls, store->calls, sizeof(accounting->calls));
  return 0;
}

WFP_EXPORT DWORD WINAPI WfpStandInSetFault(WfpStandInFunction function, uint32_t nth, DWORD code) {
  if (function < 0 || function >= kWfpFunctionCount) return ERROR_INVALID_PARAMETER;
  StoreLock store_lock;
  StoreData* store = store_lock.data();
  if (store == nullptr) return kEngineUnavailable;
  store->faults[function] = FaultRule{nth, 0, code};
  return 0;
}

WFP_EXPORT DWORD WINAPI WfpStandInClearFaults(void) {
  StoreLock store_lock;
  StoreData* store = store_lock.data();
  if (store == nullptr) return kEngineUnavailable;
  std::memset(store->faults, 0, sizeof(store->faults));
  return 0;
}

WFP_EXPORT DWORD WINAPI WfpStandInEvaluateFlow(const WfpStandInFlow* flow,
                                               WfpStandInVerdict* verdict) {
  if (flow == nullptr || verdict == nullptr) return ERROR_INVALID_PARAMETER;
  std::wstring app_id;
  if (flow->app_path != nullptr) {
    DWORD status = AppIdFromFileName(flow->app_path, false, app_id);
    if (status != 0) return status;
  }
  StoreLock store_lock;
  StoreData* store = store_lock.data();
  if (store == nullptr) return kEngineUnavailable;
  EvaluateFlow(*store, *flow, app_id, *verdict);
  return 0;
}
