// The entries of the channel "edgedock", one per method (channel_entries.cc).
#ifndef EDGEDOCK_PLUGIN_CHANNEL_ENTRIES_H_
#define EDGEDOCK_PLUGIN_CHANNEL_ENTRIES_H_

#include <flutter/encodable_value.h>
#include <method_entries/method_entry.h>

namespace edgedock {

class EdgedockPlugin;

using method_entries::EntryProgress;
using method_entries::Outcome;

// Each switches snapping on ("enableSnapping") or off ("disableSnapping")
// without reading the argument, and answers done, also when snapping already
// was in the state asked for.
Outcome HandleEnableSnapping(EdgedockPlugin& plugin, const flutter::EncodableValue* argument,
                             EntryProgress& progress);
Outcome HandleDisableSnapping(EdgedockPlugin& plugin, const flutter::EncodableValue* argument,
                              EntryProgress& progress);

}  // namespace edgedock

#endif  // EDGEDOCK_PLUGIN_CHANNEL_ENTRIES_H_
