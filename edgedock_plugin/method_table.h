// The methods of the channel "edgedock" and the entry that answers each.
#ifndef EDGEDOCK_PLUGIN_METHOD_TABLE_H_
#define EDGEDOCK_PLUGIN_METHOD_TABLE_H_

#include <method_entries/guarded_call.h>
#include <method_entries/method_entry.h>

#include "channel_entries.h"

namespace edgedock {

using method_entries::EntryError;
using MethodEntry = method_entries::MethodEntry<EdgedockPlugin>;

inline constexpr EntryError kSnappingFailed = {"snapping_failed", "Cannot switch snapping"};

// Lists the methods in the order they are tested; the first equal name wins.
// Each row holds the name, the entry, the failure answer, the cleanup and
// what runs once the answer is given.
inline constexpr MethodEntry kMethodTable[] = {
    {"enableSnapping", HandleEnableSnapping, method_entries::ErrorAnswer<kSnappingFailed>, nullptr,
     nullptr},
    {"disableSnapping", HandleDisableSnapping, method_entries::ErrorAnswer<kSnappingFailed>,
     nullptr, nullptr},
};

// Answers a name no row has with not implemented, and with snapping_failed
// when even that cannot be given; leaves the call to the wrapper when a
// failure answer cannot be given.
inline constexpr method_entries::GuardFallbacks kGuardFallbacks = {&kSnappingFailed, false};

}  // namespace edgedock

#endif  // EDGEDOCK_PLUGIN_METHOD_TABLE_H_
