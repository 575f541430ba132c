// The methods of the channel "taskdeck" and the entry that answers each.
#ifndef TASKDECK_PLUGIN_METHOD_TABLE_H_
#define TASKDECK_PLUGIN_METHOD_TABLE_H_

#include <method_entries/guarded_call.h>
#include <method_entries/method_entry.h>

#include "channel_entries.h"

namespace taskdeck {

using method_entries::EntryError;
using MethodEntry = method_entries::MethodEntry<TaskdeckPlugin>;

// What the interface hears when an entry fails part-way. E_OUTOFMEMORY
// (0x8007000E) is written as "jump_list_failed" writes every HRESULT: in
// signed decimal.
inline constexpr EntryError kSetItemsFailed = {"jump_list_failed", "HRESULT -2147024882"};
inline constexpr EntryError kReadyFailed = {"ready_failed", "Cannot hand over the queued tasks"};

// Tested in this order; the first equal name wins. Each row: name, entry,
// failure answer, cleanup, what runs once the answer is given.
inline constexpr MethodEntry kMethodTable[] = {
    {"setItems", HandleSetItems, method_entries::ErrorAnswer<kSetItemsFailed>, nullptr, nullptr},
    {"ready", HandleReady, method_entries::ErrorAnswer<kReadyFailed>, nullptr, HandOverQueue},
};

// Whatever cannot be answered otherwise is left to the wrapper.
inline constexpr method_entries::GuardFallbacks kGuardFallbacks = {nullptr, false};

}  // namespace taskdeck

#endif  // TASKDECK_PLUGIN_METHOD_TABLE_H_
