// The methods of the channel "edgedock" and the entry that answers each.
#ifndef EDGEDOCK_PLUGIN_METHOD_TABLE_H_
#define EDGEDOCK_PLUGIN_METHOD_TABLE_H_

#include <method_entries/guarded_call.h>
#include <method_entries/method_entry.h>

#include "channel_entries.h"
#include "channel_errors.h"

namespace edgedock {

using MethodEntry = method_entries::MethodEntry<EdgedockPlugin>;
using method_entries::ErrorAnswer;

// Lists the methods in the order the lookup compares them; the first equal
// name wins.
inline constexpr MethodEntry kMethodTable[] = {
    MethodEntry::Plain("enableSnapping", HandleEnableSnapping, ErrorAnswer<kSnappingFailed>),
    MethodEntry::Plain("disableSnapping", HandleDisableSnapping, ErrorAnswer<kSnappingFailed>),
};

// Answers a name no row has with not implemented, and with snapping_failed
// when even that cannot be given; leaves the call to the wrapper when a
// failure answer cannot be given.
inline constexpr auto kGuardFallbacks =
    method_entries::GuardFallbacks::ErrorForAnUnknownName(kSnappingFailed);

}  // namespace edgedock

#endif  // EDGEDOCK_PLUGIN_METHOD_TABLE_H_
