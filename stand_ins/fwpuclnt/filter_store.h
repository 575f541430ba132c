// The engine's state: one file in the Wine prefix, mapped by every process
// that loads the stand-in and guarded by a named mutex, so that filters are
// shared by all clients and outlive them as the real engine's do.
#ifndef STAND_INS_FWPUCLNT_FILTER_STORE_H_
#define STAND_INS_FWPUCLNT_FILTER_STORE_H_

#include <windows.h>

#include <cstddef>
#include <cstdint>

#include "include/wfp_stand_in.h"

namespace wfp_stand_in {

constexpr size_t kMaxFilters = 4096;
constexpr size_t kMaxConditions = 8;
// Display name and byte blobs of one filter.
constexpr size_t kPoolBytes = 2048;
constexpr size_t kMaxSublayers = 64;
// Dynamic sessions open at one time, across every process of the prefix.
constexpr size_t kMaxDynamicSessions = 256;
// Display name or description of one sublayer, in UTF-16 units.
constexpr size_t kSublayerTextUnits = 256;
// The universal sublayer's weight, as a real engine reports it.
constexpr uint16_t kUniversalSublayerWeight = 0x8000;

struct StoredCondition {
  GUID field;
  uint32_t match_type;
  uint32_t type;     // FWP_DATA_TYPE
  uint64_t scalar;   // FWP_UINT8 .. FWP_UINT64
  uint32_t address;  // FWP_V4_ADDR_MASK
  uint32_t mask;
  uint32_t blob_offset;  // FWP_BYTE_BLOB_TYPE, in the pool
  uint32_t blob_size;
};

struct StoredFilter {
  uint64_t id;  // 0: a free slot
  GUID key;
  GUID layer;
  GUID sublayer;
  uint64_t dynamic_session;  // the dynamic session that added it, else 0
  uint32_t flags;
  // A boot-time filter after a restart: it acted at boot and left the running
  // engine when it started; only an evaluation of that boot window sees it.
  uint32_t boot_window_only;
  uint32_t action;
  uint32_t weight_type;  // as submitted: FWP_EMPTY, FWP_UINT8 or FWP_UINT64
  uint64_t weight;       // as submitted
  uint64_t effective_weight;
  uint32_t name_offset;  // UTF-16 units in the pool, no terminator
  uint32_t name_length;
  uint32_t num_conditions;
  StoredCondition conditions[kMaxConditions];
  uint32_t pool_used;
  uint8_t pool[kPoolBytes];
};

struct StoredSublayer {
  uint32_t in_use;  // 0: a free slot
  uint32_t builtin;
  GUID key;
  uint64_t dynamic_session;  // the dynamic session that added it, else 0
  uint32_t flags;            // FWPM_SUBLAYER_FLAG_PERSISTENT
  uint16_t weight;
  uint32_t name_length;
  int32_t description_length;  // -1: none
  wchar_t name[kSublayerTextUnits];
  wchar_t description[kSublayerTextUnits];
};

// A dynamic session and the process that opened it: the session ends with
// that process, as an RPC rundown ends it on Windows.
struct StoredSession {
  uint64_t id;  // 0: a free slot
  DWORD process_id;
  uint64_t process_created;  // FILETIME of the process's start, against id reuse
};

struct FaultRule {
  uint32_t nth;  // 0: none
  uint32_t seen;
  DWORD code;
};

struct StoreData {
  uint32_t magic;
  uint32_t version;
  uint64_t generation;  // bumped by every restart
  uint64_t next_id;
  uint64_t next_session;
  uint64_t slots_used;  // slots [0, slots_used) may hold filters
  int64_t filter_count;
  int64_t open_engines;
  int64_t open_enums;
  int64_t open_blocks;
  int64_t invalid_frees;
  uint64_t calls[kWfpFunctionCount];
  FaultRule faults[kWfpFunctionCount];
  // Filter adds and deletes at ALE_AUTH_CONNECT_V4 and _V6 since the restart:
  // what makes the engine re-authorize an existing outbound flow.
  uint64_t connect_changes[2];
  StoredSession sessions[kMaxDynamicSessions];
  StoredSublayer sublayers[kMaxSublayers];
  StoredFilter filters[kMaxFilters];
};

// When process started (its FILETIME), which tells it from a later process
// that got its id; 0 when that cannot be read.
uint64_t ProcessCreated(HANDLE process);

// Holds the store's mutex for its lifetime and gives the mapped data; data()
// is null when the store could not be opened.
class StoreLock {
 public:
  StoreLock();
  ~StoreLock();
  StoreLock(const StoreLock&) = delete;
  StoreLock& operator=(const StoreLock&) = delete;

  StoreData* data() const { return data_; }

 private:
  HANDLE mutex_ = nullptr;
  StoreData* data_ = nullptr;
};

// Whether filter is one of the running engine: a stored filter, not one that
// only acted at boot.
bool InRunningEngine(const StoredFilter& filter);

// An engine restart: static and dynamic filters and sublayers go, persistent
// and built-in ones stay, boot-time filters keep only their boot window; the
// accounting, the counts, the faults and the dynamic sessions start again in a
// new generation. report may be null. Caller holds the lock.
void RestartEngine(StoreData& store, WfpStandInRestartReport* report = nullptr);

// Removes a filter from the store (and counts a change at its layer).
void RemoveFilter(StoreData& store, StoredFilter& filter);
// Frees slot, a filter's or one handed out for a filter that was never
// stored, and gives back the free slots at the end of the used range.
void ReleaseSlot(StoreData& store, StoredFilter& slot);
// Counts a filter change at layer for re-authorization.
void NoteFilterChange(StoreData& store, const GUID& layer);

// Removes the objects of dynamic session id: its filters, then its sublayers.
void EndDynamicSession(StoreData& store, uint64_t id);

// The sublayer with key, or null. A zero key names the universal sublayer,
// the default one.
StoredSublayer* FindSublayer(StoreData& store, const GUID& key);

// Counts a call of function and tells whether an injected fault makes it fail
// (code is then set). Caller holds the lock.
bool CountCallAndCheckFault(StoreData& store, WfpStandInFunction function, DWORD& code);

}  // namespace wfp_stand_in

#endif  // STAND_INS_FWPUCLNT_FILTER_STORE_H_
