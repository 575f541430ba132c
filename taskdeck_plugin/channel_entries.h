// The entries of the channel "taskdeck", one per method (channel_entries.cc).
#ifndef TASKDECK_PLUGIN_CHANNEL_ENTRIES_H_
#define TASKDECK_PLUGIN_CHANNEL_ENTRIES_H_

#include <flutter/encodable_value.h>
#include <method_entries/method_entry.h>

namespace taskdeck {

class TaskdeckPlugin;

using method_entries::EntryProgress;
using method_entries::Outcome;

// Publishes the jump list's tasks ("setItems") and answers done once the list
// is committed.
Outcome HandleSetItems(TaskdeckPlugin& plugin, const flutter::EncodableValue* argument,
                       EntryProgress& progress);
// Answers "ready" with the queued tasks; HandOverQueue then empties the
// queue, and later tasks are delivered as "action".
Outcome HandleReady(TaskdeckPlugin& plugin, const flutter::EncodableValue* argument,
                    EntryProgress& progress);
void HandOverQueue(TaskdeckPlugin& plugin) noexcept;

}  // namespace taskdeck

#endif  // TASKDECK_PLUGIN_CHANNEL_ENTRIES_H_
