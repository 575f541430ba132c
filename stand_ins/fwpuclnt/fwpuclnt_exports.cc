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

#include <algorithm>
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
#include "sublayer_records.h"

namespace wfp = win_constants::wfp;

namespace wfp_stand_in {
namespace {

// What a client sees when the engine cannot be reached.
constexpr DWORD kEngineUnavailable = RPC_S_SERVER_UNAVAILABLE;
constexpr UINT32 kRpcAuthnDefault = 0xFFFFFFFF;

struct EngineSession {
  uint64_t generation;
  uint64_t id;  // unique in the store, for objects of a dynamic session
  bool dynamic;
};

// An enumeration of filters or of sublayers, from a snapshot taken when the
// handle is created.
struct EnumSession {
  uint64_t generation;
  EngineSession* engine;
  bool of_sublayers;
  std::vector<StoredFilter> filters;
  std::vector<StoredSublayer> sublayers;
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

// The opening that every call of the engine shares, in this order: it takes
// the store's lock, which it holds until the call returns; it answers
// kEngineUnavailable when the store cannot be opened; for a WFP function it
// counts the call and answers an injected fault; given an engine handle, it
// answers ERROR_INVALID_HANDLE unless the handle is an engine of this process
// and of the running generation. An export returns answer() when answered()
// and otherwise goes on with store() (and engine()).
class EngineCall {
 public:
  // Opens a call of the stand-in's own interface: it is never counted and
  // never faulted.
  EngineCall() {
    if (store_ == nullptr) Answer(kEngineUnavailable);
  }

  // Opens a call of function, counted and open to its injected fault, that
  // takes no engine handle or looks it up itself.
  explicit EngineCall(WfpStandInFunction function) : EngineCall() {
    DWORD fault = 0;
    if (!answered_ && CountCallAndCheckFault(*store_, function, fault)) Answer(fault);
  }

  // Opens a call of function on the engine session of engine_handle.
  EngineCall(WfpStandInFunction function, HANDLE engine_handle) : EngineCall(function) {
    if (answered_) return;
    engine_ = FindEngine(*store_, engine_handle);
    if (engine_ == nullptr) Answer(ERROR_INVALID_HANDLE);
  }

  EngineCall(const EngineCall&) = delete;
  EngineCall& operator=(const EngineCall&) = delete;

  // Whether the opening has answered the call; a fault may answer it with 0.
  bool answered() const { return answered_; }
  DWORD answer() const { return answer_; }

  // The store, valid while the call is not answered.
  StoreData& store() const { return *store_; }
  // The caller's engine session, for a call opened with its handle.
  EngineSession& engine() const { return *engine_; }

 private:
  void Answer(DWORD code) {
    answered_ = true;
    answer_ = code;
  }

  StoreLock store_lock_;
  StoreData* store_ = store_lock_.data();
  EngineSession* engine_ = nullptr;
  bool answered_ = false;
  DWORD answer_ = 0;
};

void* HandOut(StoreData& store, size_t bytes) {
  void* block = HeapAlloc(GetProcessHeap(), HEAP_ZERO_MEMORY, bytes == 0 ? 1 : bytes);
  if (block == nullptr) return nullptr;
  std::lock_guard<std::mutex> lock(local_mutex);
  blocks[block] = store.generation;
  ++store.open_blocks;
  return block;
}

// The filter with id among those of the running engine, or null.
StoredFilter* FindFilter(StoreData& store, uint64_t id) {
  for (uint64_t slot = 0; slot < store.slots_used; ++slot) {
    StoredFilter& filter = store.filters[slot];
    if (filter.id == id && InRunningEngine(filter)) return &filter;
  }
  return nullptr;
}

// What a dynamic session may delete: only what it added itself. owner is the
// dynamic session that added the object, 0 for a static or persistent one.
DWORD CheckDeleteRights(const EngineSession& engine, uint64_t owner) {
  if (!engine.dynamic) return 0;
  if (owner == 0) return static_cast<DWORD>(FWP_E_DYNAMIC_SESSION_IN_PROGRESS);
  if (owner != engine.id) return static_cast<DWORD>(FWP_E_WRONG_SESSION);
  return 0;
}

// Objects may refer only to objects that live at least as long: a persistent
// filter needs a persistent (or built-in) sublayer, a filter in a dynamic
// sublayer must come from that same session.
DWORD CheckLifetime(const EngineSession& engine, const FWPM_FILTER0& filter,
                    const StoredSublayer& sublayer) {
  bool sublayer_lasts = sublayer.builtin != 0 || (sublayer.flags & wfp::kSublayerFlagPersistent);
  if ((filter.flags & wfp::kFilterFlagPersistent) != 0 && !sublayer_lasts) {
    return static_cast<DWORD>(FWP_E_LIFETIME_MISMATCH);
  }
  if (sublayer.dynamic_session != 0 && (!engine.dynamic || sublayer.dynamic_session != engine.id)) {
    return static_cast<DWORD>(FWP_E_LIFETIME_MISMATCH);
  }
  return 0;
}

bool SublayerHoldsFilters(const StoreData& store, const GUID& key) {
  for (uint64_t slot = 0; slot < store.slots_used; ++slot) {
    if (store.filters[slot].id != 0 && store.filters[slot].sublayer == key) return true;
  }
  return false;
}

int64_t SublayerCount(const StoreData& store) {
  int64_t count = 0;
  for (const StoredSublayer& sublayer : store.sublayers) count += sublayer.in_use != 0;
  return count;
}

// The enumeration session of handle for engine, or the error to answer.
DWORD FindEnum(const StoreData& store, const EngineSession& engine, HANDLE handle,
               bool of_sublayers, EnumSession*& session) {
  std::lock_guard<std::mutex> lock(local_mutex);
  session = static_cast<EnumSession*>(handle);
  if (enums.count(session) == 0 || session->of_sublayers != of_sublayers ||
      session->generation != store.generation) {
    return static_cast<DWORD>(FWP_E_INVALID_ENUMERATOR);
  }
  if (session->engine != &engine) return static_cast<DWORD>(FWP_E_WRONG_SESSION);
  return 0;
}

DWORD DestroyEnum(StoreData& store, const EngineSession& engine, HANDLE enum_handle,
                  bool of_sublayers) {
  auto* session = static_cast<EnumSession*>(enum_handle);
  {
    std::lock_guard<std::mutex> lock(local_mutex);
    if (enums.count(session) == 0 || session->of_sublayers != of_sublayers) {
      return static_cast<DWORD>(FWP_E_INVALID_ENUMERATOR);
    }
    if (session->engine != &engine) return static_cast<DWORD>(FWP_E_WRONG_SESSION);
    enums.erase(session);
  }
  if (session->generation == store.generation) --store.open_enums;
  delete session;
  return 0;
}

EnumSession* NewEnum(StoreData& store, EngineSession& engine, bool of_sublayers) {
  auto* session = new EnumSession{store.generation, &engine, of_sublayers, {}, {}, 0};
  {
    std::lock_guard<std::mutex> lock(local_mutex);
    enums.insert(session);
  }
  ++store.open_enums;
  return session;
}

// Registers a dynamic session of this process; false when the table is full.
bool AddDynamicSession(StoreData& store, uint64_t id) {
  for (StoredSession& session : store.sessions) {
    if (session.id != 0) continue;
    session.id = id;
    session.process_id = GetCurrentProcessId();
    session.process_created = ProcessCreated(GetCurrentProcess());
    return true;
  }
  return false;
}

// What a filter enumeration template asks for, checked as the engine checks
// it: 0, or the error to answer.
DWORD CheckEnumTemplate(const FWPM_FILTER_ENUM_TEMPLATE0& t) {
  constexpr UINT32 kKnownFlags = FWP_FILTER_ENUM_FLAG_BEST_TERMINATING_MATCH |
                                 FWP_FILTER_ENUM_FLAG_SORTED | FWP_FILTER_ENUM_FLAG_BOOTTIME_ONLY |
                                 FWP_FILTER_ENUM_FLAG_INCLUDE_BOOTTIME |
                                 FWP_FILTER_ENUM_FLAG_INCLUDE_DISABLED;
  if ((t.flags & ~kKnownFlags) != 0) return static_cast<DWORD>(FWP_E_INVALID_FLAGS);
  if (static_cast<UINT32>(t.enumType) >= FWP_FILTER_ENUM_TYPE_MAX) {
    return static_cast<DWORD>(FWP_E_INVALID_ENUMERATOR);
  }
  // Enumerating callouts needs the callout's key.
  if (t.actionMask == FWP_ACTION_FLAG_CALLOUT && t.calloutKey == nullptr) {
    return static_cast<DWORD>(FWP_E_NULL_POINTER);
  }
  if (t.numFilterConditions > 0 && t.filterCondition == nullptr) {
    return static_cast<DWORD>(FWP_E_NULL_POINTER);
  }
  // Matching a template's conditions against filters' (fully contained or
  // overlapping) is not modelled: refused rather than ignored.
  if (t.numFilterConditions > 0) return ERROR_NOT_SUPPORTED;
  return 0;
}

// Whether filter belongs in an enumeration with template t (null: every
// filter of the running engine).
bool EnumeratedBy(const FWPM_FILTER_ENUM_TEMPLATE0* t, const StoredFilter& filter) {
  if (!InRunningEngine(filter)) return false;
  if (t == nullptr) return true;
  // No provider, provider context or callout is registered here.
  if (t->providerKey != nullptr || t->providerContextTemplate != nullptr ||
      t->calloutKey != nullptr) {
    return false;
  }
  // A zero layer key stands for every layer.
  if (t->layerKey != GUID{} && t->layerKey != filter.layer) return false;
  if ((filter.action & t->actionMask) == 0) return false;
  bool boottime = (filter.flags & wfp::kFilterFlagBoottime) != 0;
  if ((t->flags & FWP_FILTER_ENUM_FLAG_BOOTTIME_ONLY) != 0) return boottime;
  if (boottime && (t->flags & FWP_FILTER_ENUM_FLAG_INCLUDE_BOOTTIME) == 0) return false;
  return true;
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
  EngineCall call(kWfpEngineOpen);
  if (call.answered()) return call.answer();
  StoreData& store = call.store();
  if (engineHandle == nullptr) return ERROR_INVALID_PARAMETER;
  // Only the local engine exists here.
  if (serverName != nullptr && serverName[0] != L'\0') return EPT_S_NOT_REGISTERED;
  if (authnService != win_constants::kRpcAuthnWinNt && authnService != kRpcAuthnDefault) {
    return ERROR_INVALID_PARAMETER;
  }
  bool dynamic = session != nullptr && (session->flags & wfp::kSessionFlagDynamic) != 0;
  uint64_t id = store.next_session++;
  if (dynamic && !AddDynamicSession(store, id)) return ERROR_NOT_ENOUGH_MEMORY;
  auto* engine = new EngineSession{store.generation, id, dynamic};
  {
    std::lock_guard<std::mutex> lock(local_mutex);
    engines.insert(engine);
  }
  ++store.open_engines;
  *engineHandle = engine;
  return 0;
}

WFP_EXPORT DWORD WINAPI FwpmEngineClose0(HANDLE engineHandle) {
  EngineCall call(kWfpEngineClose);
  if (call.answered()) return call.answer();
  StoreData& store = call.store();
  EngineSession* engine = FindEngine(store, engineHandle);
  if (engine == nullptr) {
    // A handle from before a restart is gone for good; forget it quietly.
    std::lock_guard<std::mutex> lock(local_mutex);
    auto* stale = static_cast<EngineSession*>(engineHandle);
    if (engines.erase(stale) != 0) delete stale;
    return ERROR_INVALID_HANDLE;
  }
  // What a dynamic session added goes with it: its filters, then its
  // sublayers.
  if (engine->dynamic) EndDynamicSession(store, engine->id);
  {
    std::lock_guard<std::mutex> lock(local_mutex);
    engines.erase(engine);
  }
  // Enumeration handles are not closed with their engine: a client that
  // forgets to destroy one shows up in the accounting.
  delete engine;
  --store.open_engines;
  return 0;
}

WFP_EXPORT DWORD WINAPI FwpmFilterAdd0(HANDLE engineHandle, const FWPM_FILTER0* filter,
                                       PSECURITY_DESCRIPTOR /*sd*/, UINT64* id) {
  EngineCall call(kWfpFilterAdd, engineHandle);
  if (call.answered()) return call.answer();
  StoreData& store = call.store();
  EngineSession& engine = call.engine();
  if (filter == nullptr) return static_cast<DWORD>(FWP_E_NULL_POINTER);
  DWORD status = CheckFilter(*filter);
  if (status != 0) return status;
  if (engine.dynamic && (filter->flags & wfp::kFilterFlagPersistent) != 0) {
    return static_cast<DWORD>(FWP_E_DYNAMIC_SESSION_IN_PROGRESS);
  }
  // A zero sublayer key means the default one, the universal sublayer.
  const StoredSublayer* sublayer = FindSublayer(store, filter->subLayerKey);
  if (sublayer == nullptr) return static_cast<DWORD>(FWP_E_SUBLAYER_NOT_FOUND);
  status = CheckLifetime(engine, *filter, *sublayer);
  if (status != 0) return status;
  GUID key = filter->filterKey;
  if (key != GUID{}) {
    for (uint64_t slot = 0; slot < store.slots_used; ++slot) {
      if (store.filters[slot].id != 0 && store.filters[slot].key == key) {
        return static_cast<DWORD>(FWP_E_ALREADY_EXISTS);
      }
    }
  }
  StoredFilter* slot = FreeSlot(store);
  if (slot == nullptr) return ERROR_NOT_ENOUGH_MEMORY;
  uint64_t new_id = store.next_id;
  if (key == GUID{}) key = NewKey(new_id);
  status = StoreFilter(*filter, new_id, key, *slot);
  if (status != 0) {
    ReleaseSlot(store, *slot);
    return status;
  }
  if (engine.dynamic) slot->dynamic_session = engine.id;
  ++store.next_id;
  ++store.filter_count;
  NoteFilterChange(store, slot->layer);
  if (id != nullptr) *id = new_id;
  return 0;
}

WFP_EXPORT DWORD WINAPI FwpmFilterCreateEnumHandle0(HANDLE engineHandle,
                                                    const FWPM_FILTER_ENUM_TEMPLATE0* enumTemplate,
                                                    HANDLE* enumHandle) {
  EngineCall call(kWfpFilterCreateEnumHandle, engineHandle);
  if (call.answered()) return call.answer();
  StoreData& store = call.store();
  EngineSession& engine = call.engine();
  if (enumHandle == nullptr) return static_cast<DWORD>(FWP_E_NULL_POINTER);
  if (enumTemplate != nullptr) {
    DWORD status = CheckEnumTemplate(*enumTemplate);
    if (status != 0) return status;
  }
  EnumSession* session = NewEnum(store, engine, false);
  for (uint64_t slot = 0; slot < store.slots_used; ++slot) {
    const StoredFilter& filter = store.filters[slot];
    if (EnumeratedBy(enumTemplate, filter)) session->filters.push_back(filter);
  }
  UINT32 flags = enumTemplate == nullptr ? 0 : enumTemplate->flags;
  if ((flags & (FWP_FILTER_ENUM_FLAG_SORTED | FWP_FILTER_ENUM_FLAG_BEST_TERMINATING_MATCH)) != 0) {
    std::stable_sort(session->filters.begin(), session->filters.end(),
                     [](const StoredFilter& a, const StoredFilter& b) {
                       return a.effective_weight > b.effective_weight;
                     });
  }
  // Every action modelled here (block, permit) is terminating.
  if ((flags & FWP_FILTER_ENUM_FLAG_BEST_TERMINATING_MATCH) != 0 && session->filters.size() > 1) {
    session->filters.resize(1);
  }
  *enumHandle = session;
  return 0;
}

WFP_EXPORT DWORD WINAPI FwpmFilterEnum0(HANDLE engineHandle, HANDLE enumHandle,
                                        UINT32 numEntriesRequested, FWPM_FILTER0*** entries,
                                        UINT32* numEntriesReturned) {
  EngineCall call(kWfpFilterEnum, engineHandle);
  if (call.answered()) return call.answer();
  StoreData& store = call.store();
  EngineSession& engine = call.engine();
  if (entries == nullptr || numEntriesReturned == nullptr) {
    return static_cast<DWORD>(FWP_E_NULL_POINTER);
  }
  EnumSession* session = nullptr;
  DWORD status = FindEnum(store, engine, enumHandle, false, session);
  if (status != 0) return status;
  *entries = nullptr;
  *numEntriesReturned = 0;
  size_t remaining = session->filters.size() - session->cursor;
  size_t count = remaining < numEntriesRequested ? remaining : numEntriesRequested;
  if (count == 0) return 0;
  std::vector<const StoredFilter*> page;
  for (size_t i = 0; i < count; ++i) page.push_back(&session->filters[session->cursor + i]);
  auto* block = static_cast<uint8_t*>(HandOut(store, PageSize(page.data(), count)));
  if (block == nullptr) return ERROR_NOT_ENOUGH_MEMORY;
  *entries = WritePage(page.data(), count, block);
  *numEntriesReturned = static_cast<UINT32>(count);
  session->cursor += count;
  return 0;
}

WFP_EXPORT DWORD WINAPI FwpmFilterDestroyEnumHandle0(HANDLE engineHandle, HANDLE enumHandle) {
  EngineCall call(kWfpFilterDestroyEnumHandle, engineHandle);
  if (call.answered()) return call.answer();
  return DestroyEnum(call.store(), call.engine(), enumHandle, false);
}

WFP_EXPORT DWORD WINAPI FwpmFilterDeleteById0(HANDLE engineHandle, UINT64 id) {
  EngineCall call(kWfpFilterDeleteById, engineHandle);
  if (call.answered()) return call.answer();
  StoreData& store = call.store();
  EngineSession& engine = call.engine();
  StoredFilter* filter = id == 0 ? nullptr : FindFilter(store, id);
  if (filter == nullptr) return static_cast<DWORD>(FWP_E_FILTER_NOT_FOUND);
  DWORD status = CheckDeleteRights(engine, filter->dynamic_session);
  if (status != 0) return status;
  RemoveFilter(store, *filter);
  return 0;
}

WFP_EXPORT DWORD WINAPI FwpmSubLayerAdd0(HANDLE engineHandle, const FWPM_SUBLAYER0* subLayer,
                                         PSECURITY_DESCRIPTOR /*sd*/) {
  EngineCall call(kWfpSubLayerAdd, engineHandle);
  if (call.answered()) return call.answer();
  StoreData& store = call.store();
  EngineSession& engine = call.engine();
  if (subLayer == nullptr) return static_cast<DWORD>(FWP_E_NULL_POINTER);
  DWORD status = CheckSublayer(*subLayer);
  if (status != 0) return status;
  if (engine.dynamic && (subLayer->flags & wfp::kSublayerFlagPersistent) != 0) {
    return static_cast<DWORD>(FWP_E_DYNAMIC_SESSION_IN_PROGRESS);
  }
  GUID key = subLayer->subLayerKey;
  if (key != GUID{} && FindSublayer(store, key) != nullptr) {
    return static_cast<DWORD>(FWP_E_ALREADY_EXISTS);
  }
  StoredSublayer* slot = nullptr;
  for (StoredSublayer& candidate : store.sublayers) {
    if (candidate.in_use == 0) {
      slot = &candidate;
      break;
    }
  }
  if (slot == nullptr) return static_cast<DWORD>(FWP_E_TOO_MANY_SUBLAYERS);
  if (key == GUID{}) key = NewKey(store.next_session);
  status = StoreSublayer(*subLayer, key, *slot);
  if (status != 0) return status;
  if (engine.dynamic) slot->dynamic_session = engine.id;
  return 0;
}

WFP_EXPORT DWORD WINAPI FwpmSubLayerDeleteByKey0(HANDLE engineHandle, const GUID* key) {
  EngineCall call(kWfpSubLayerDeleteByKey, engineHandle);
  if (call.answered()) return call.answer();
  StoreData& store = call.store();
  EngineSession& engine = call.engine();
  if (key == nullptr) return static_cast<DWORD>(FWP_E_NULL_POINTER);
  // Here a zero key names no sublayer: only a filter's zero key means the
  // default one.
  StoredSublayer* sublayer = *key == GUID{} ? nullptr : FindSublayer(store, *key);
  if (sublayer == nullptr) return static_cast<DWORD>(FWP_E_SUBLAYER_NOT_FOUND);
  if (sublayer->builtin != 0) return static_cast<DWORD>(FWP_E_BUILTIN_OBJECT);
  DWORD status = CheckDeleteRights(engine, sublayer->dynamic_session);
  if (status != 0) return status;
  // An object cannot be deleted while others refer to it.
  if (SublayerHoldsFilters(store, sublayer->key)) return static_cast<DWORD>(FWP_E_IN_USE);
  sublayer->in_use = 0;
  return 0;
}

WFP_EXPORT DWORD WINAPI FwpmSubLayerGetByKey0(HANDLE engineHandle, const GUID* key,
                                              FWPM_SUBLAYER0** subLayer) {
  EngineCall call(kWfpSubLayerGetByKey, engineHandle);
  if (call.answered()) return call.answer();
  StoreData& store = call.store();
  if (key == nullptr || subLayer == nullptr) return static_cast<DWORD>(FWP_E_NULL_POINTER);
  const StoredSublayer* sublayer = *key == GUID{} ? nullptr : FindSublayer(store, *key);
  if (sublayer == nullptr) return static_cast<DWORD>(FWP_E_SUBLAYER_NOT_FOUND);
  auto* block = static_cast<uint8_t*>(HandOut(store, SublayerRecordSize(*sublayer)));
  if (block == nullptr) return ERROR_NOT_ENOUGH_MEMORY;
  *subLayer = WriteSublayerRecord(*sublayer, block);
  return 0;
}

WFP_EXPORT DWORD WINAPI FwpmSubLayerCreateEnumHandle0(
    HANDLE engineHandle, const FWPM_SUBLAYER_ENUM_TEMPLATE0* enumTemplate, HANDLE* enumHandle) {
  EngineCall call(kWfpSubLayerCreateEnumHandle, engineHandle);
  if (call.answered()) return call.answer();
  StoreData& store = call.store();
  EngineSession& engine = call.engine();
  if (enumHandle == nullptr) return static_cast<DWORD>(FWP_E_NULL_POINTER);
  EnumSession* session = NewEnum(store, engine, true);
  // No sublayer belongs to a provider here, so a template naming one matches
  // none.
  bool by_provider = enumTemplate != nullptr && enumTemplate->providerKey != nullptr;
  for (const StoredSublayer& sublayer : store.sublayers) {
    if (sublayer.in_use != 0 && !by_provider) session->sublayers.push_back(sublayer);
  }
  *enumHandle = session;
  return 0;
}

WFP_EXPORT DWORD WINAPI FwpmSubLayerEnum0(HANDLE engineHandle, HANDLE enumHandle,
                                          UINT32 numEntriesRequested, FWPM_SUBLAYER0*** entries,
                                          UINT32* numEntriesReturned) {
  EngineCall call(kWfpSubLayerEnum, engineHandle);
  if (call.answered()) return call.answer();
  StoreData& store = call.store();
  EngineSession& engine = call.engine();
  if (entries == nullptr || numEntriesReturned == nullptr) {
    return static_cast<DWORD>(FWP_E_NULL_POINTER);
  }
  EnumSession* session = nullptr;
  DWORD status = FindEnum(store, engine, enumHandle, true, session);
  if (status != 0) return status;
  *entries = nullptr;
  *numEntriesReturned = 0;
  size_t remaining = session->sublayers.size() - session->cursor;
  size_t count = remaining < numEntriesRequested ? remaining : numEntriesRequested;
  if (count == 0) return 0;
  const StoredSublayer* first = &session->sublayers[session->cursor];
  auto* block = static_cast<uint8_t*>(HandOut(store, SublayerPageSize(first, count)));
  if (block == nullptr) return ERROR_NOT_ENOUGH_MEMORY;
  *entries = WriteSublayerPage(first, count, block);
  *numEntriesReturned = static_cast<UINT32>(count);
  session->cursor += count;
  return 0;
}

WFP_EXPORT DWORD WINAPI FwpmSubLayerDestroyEnumHandle0(HANDLE engineHandle, HANDLE enumHandle) {
  EngineCall call(kWfpSubLayerDestroyEnumHandle, engineHandle);
  if (call.answered()) return call.answer();
  return DestroyEnum(call.store(), call.engine(), enumHandle, true);
}

WFP_EXPORT DWORD WINAPI FwpmGetAppIdFromFileName0(const wchar_t* fileName, FWP_BYTE_BLOB** appId) {
  EngineCall call(kWfpGetAppIdFromFileName);
  if (call.answered()) return call.answer();
  StoreData& store = call.store();
  if (appId == nullptr) return ERROR_INVALID_PARAMETER;
  std::wstring text;
  DWORD status = AppIdFromFileName(fileName, true, text);
  if (status != 0) return status;
  UINT32 bytes = static_cast<UINT32>((text.size() + 1) * sizeof(wchar_t));
  auto* blob = static_cast<FWP_BYTE_BLOB*>(HandOut(store, sizeof(FWP_BYTE_BLOB) + bytes));
  if (blob == nullptr) return ERROR_NOT_ENOUGH_MEMORY;
  blob->size = bytes;
  blob->data = reinterpret_cast<UINT8*>(blob + 1);
  std::memcpy(blob->data, text.c_str(), bytes);
  *appId = blob;
  return 0;
}

// FwpmFreeMemory0 answers nothing, so it opens no EngineCall: it is counted
// but never faulted, and frees what it handed out even without the store.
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

WFP_EXPORT DWORD WINAPI WfpStandInRestartWithReport(WfpStandInRestartReport* report) {
  EngineCall call;
  if (call.answered()) return call.answer();
  RestartEngine(call.store(), report);
  return 0;
}

WFP_EXPORT DWORD WINAPI WfpStandInRestart(void) { return WfpStandInRestartWithReport(nullptr); }

WFP_EXPORT DWORD WINAPI WfpStandInGetPolicyStamp(WfpStandInPolicyStamp* stamp) {
  if (stamp == nullptr) return ERROR_INVALID_PARAMETER;
  EngineCall call;
  if (call.answered()) return call.answer();
  StoreData& store = call.store();
  stamp->generation = store.generation;
  stamp->auth_connect_v4_changes = store.connect_changes[0];
  stamp->auth_connect_v6_changes = store.connect_changes[1];
  return 0;
}

WFP_EXPORT DWORD WINAPI WfpStandInGetAccounting(WfpStandInAccounting* accounting) {
  if (accounting == nullptr) return ERROR_INVALID_PARAMETER;
  EngineCall call;
  if (call.answered()) return call.answer();
  StoreData& store = call.store();
  accounting->open_engines = store.open_engines;
  accounting->open_enums = store.open_enums;
  accounting->open_blocks = store.open_blocks;
  accounting->invalid_frees = store.invalid_frees;
  accounting->filter_count = store.filter_count;
  accounting->sublayer_count = SublayerCount(store);
  std::memcpy(accounting->calls, store.calls, sizeof(accounting->calls));
  return 0;
}

WFP_EXPORT DWORD WINAPI WfpStandInSetFault(WfpStandInFunction function, uint32_t nth, DWORD code) {
  if (function < 0 || function >= kWfpFunctionCount) return ERROR_INVALID_PARAMETER;
  EngineCall call;
  if (call.answered()) return call.answer();
  call.store().faults[function] = FaultRule{nth, 0, code};
  return 0;
}

WFP_EXPORT DWORD WINAPI WfpStandInClearFaults(void) {
  EngineCall call;
  if (call.answered()) return call.answer();
  StoreData& store = call.store();
  std::memset(store.faults, 0, sizeof(store.faults));
  return 0;
}

WFP_EXPORT DWORD WINAPI WfpStandInEvaluateFlow(const WfpStandInFlow* flow,
                                               WfpStandInVerdict* verdict) {
  if (flow == nullptr || verdict == nullptr) return ERROR_INVALID_PARAMETER;
  if (flow->family != kWfpStandInIpv4 && flow->family != kWfpStandInIpv6) {
    return ERROR_INVALID_PARAMETER;
  }
  if (flow->at_boot && flow->opened_at != nullptr) return ERROR_INVALID_PARAMETER;
  std::wstring app_id;
  if (flow->app_path != nullptr) {
    DWORD status = AppIdFromFileName(flow->app_path, false, app_id);
    if (status != 0) return status;
  }
  EngineCall call;
  if (call.answered()) return call.answer();
  StoreData& store = call.store();
  // No flow outlives a restart.
  if (flow->opened_at != nullptr && flow->opened_at->generation != store.generation) {
    return ERROR_INVALID_PARAMETER;
  }
  EvaluateFlow(store, *flow, app_id, *verdict);
  return 0;
}
