// The one error the channel "edgedock" answers: the code and the message the
// interface hears.
#ifndef EDGEDOCK_PLUGIN_CHANNEL_ERRORS_H_
#define EDGEDOCK_PLUGIN_CHANNEL_ERRORS_H_

#include <method_entries/method_entry.h>

namespace edgedock {

using method_entries::EntryError;

// Answers a call that failed part-way, and a name no row has when not
// implemented could not be given.
inline constexpr EntryError kSnappingFailedError = {"snapping_failed", "Cannot switch snapping"};

}  // namespace edgedock

#endif  // EDGEDOCK_PLUGIN_CHANNEL_ERRORS_H_
