#include "channel_entries.h"

#include <windows.h>

#include <optional>
#include <string>
#include <vector>

#include <method_entries/encodable_in_place.h>

#include "channel_errors.h"
#include "jump_list_builder.h"
#include "shortcut_items_parser.h"
#include "taskdeck_plugin.h"

namespace taskdeck {

using flutter::EncodableList;
using flutter::EncodableValue;

Outcome HandleSetItems(TaskdeckPlugin& plugin, const EncodableValue* argument,
                       EntryProgress& /*progress*/) {
  plugin.AllowCopyDataMessages();
  const std::optional<std::vector<ShortcutItem>> items = ParseShortcutItems(argument);
  if (!items) return Outcome::Error(kInvalidItemsError);
  const HRESULT built = BuildJumpList(*items);
  if (FAILED(built)) return Outcome::Error(kJumpListFailedCode, JumpListFailedMessage(built));
  return Outcome::Done();
}

Outcome HandleReady(TaskdeckPlugin& plugin, const EncodableValue* /*argument*/,
                    EntryProgress& /*progress*/) {
  plugin.AllowCopyDataMessages();
  // Leaves the queue in place: HandOverQueue empties it only once the answer
  // holding it has gone, so if building or encoding it fails, the tasks stay
  // queued for the next "ready" and nothing is lost.
  EncodableList actions;
  actions.reserve(plugin.pending_actions().size());
  for (const std::string& action : plugin.pending_actions()) {
    actions.push_back(method_entries::EncodableInPlace(action));
  }
  return Outcome::Success(method_entries::EncodableInPlace(std::move(actions)));
}

void HandOverQueue(TaskdeckPlugin& plugin) noexcept { plugin.MarkReady(); }

}  // namespace taskdeck
