// The methods of the channel "taskdeck" and the entry that answers each.
#ifndef TASKDECK_PLUGIN_METHOD_TABLE_H_
#define TASKDECK_PLUGIN_METHOD_TABLE_H_

#include <method_entries/guarded_call.h>
#include <method_entries/method_entry.h>

#include "channel_entries.h"

namespace taskdeck {

using method_entries::EntryError;
using MethodEntry = method_entries::MethodEntry<TaskdeckPlugin>;

// Each holds what the interface hears when its entry fails part-way.
// kSetItemsFailed writes E_OUTOFMEMORY (0x8007000E) as "jump_list_failed"
// writes every HRESULT: in signed decimal.
inline constexpr EntryError kSetItemsFailed = {"jump_list_failed", "HRESULT -2147024882"};
inline constexpr EntryError kReadyFailed = {"ready_failed", "Cannot hand over the queued tasks"};

// Lists the methods in the order they are tested; the first equal name wins.
// Each row holds the name, the entry, the failure answer, the cleanup and
// what runs once the answer is given.
inline constexpr MethodEntry kMethodTable[] = {
    {"setItems", HandleSetItems, method_entries::ErrorAnswer<kSetItemsFailed>, nullptr, nullptr},
    {"ready", HandleReady, method_entries::ErrorAnswer<kReadyFailed>, nullptr, HandOverQueue},
};

// Leaves to the wrapper whatever cannot be answered otherwise.
inline constexpr method_entries::GuardFallbacks kGuardFallbacks = {nullptr, false};

}  // namespace taskdeck

#endif  // TASKDECK_PLUGIN_METHOD_TABLE_H_
