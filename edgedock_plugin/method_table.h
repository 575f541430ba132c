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
    MethodEntry::Plain("enableSnapping", HandleEnableSnapping, ErrorAnswer<kSnappingFailedError>),
    MethodEntry::Plain("disableSnapping", HandleDisableSnapping, ErrorAnswer<kSnappingFailedError>),
};

// What the guard answers where no row does (method_entries/guarded_call.h).
inline constexpr auto kGuardFallbacks =
    method_entries::GuardFallbacks::ErrorForAnUnknownName(kSnappingFailedError);

}  // namespace edgedock

#endif  // EDGEDOCK_PLUGIN_METHOD_TABLE_H_
