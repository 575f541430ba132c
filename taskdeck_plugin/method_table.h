// The methods of the channel "taskdeck" and the entry that answers each.
#ifndef TASKDECK_PLUGIN_METHOD_TABLE_H_
#define TASKDECK_PLUGIN_METHOD_TABLE_H_

#include <method_entries/guarded_call.h>
#include <method_entries/method_entry.h>

#include "channel_entries.h"
#include "channel_errors.h"

namespace taskdeck {

using MethodEntry = method_entries::MethodEntry<TaskdeckPlugin>;
using method_entries::ErrorAnswer;

// Lists the methods in the order the lookup compares them; the first equal
// name wins.
inline constexpr MethodEntry kMethodTable[] = {
    MethodEntry::Plain("setItems", HandleSetItems, ErrorAnswer<kJumpListFailedError>),
    // Empties the queue only once the answer holding it has gone out.
    MethodEntry::WithAfterAnswer("ready", HandleReady, ErrorAnswer<kReadyFailedError>,
                                 HandOverQueue),
};

// What the guard answers where no row does (method_entries/guarded_call.h).
inline constexpr auto kGuardFallbacks = method_entries::GuardFallbacks::LeaveToTheWrapper();

}  // namespace taskdeck

#endif  // TASKDECK_PLUGIN_METHOD_TABLE_H_
