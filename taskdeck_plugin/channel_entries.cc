#include "channel_entries.h"

#include <windows.h>

#include <optional>
#include <string>
#include <vector>

#include <platform/encodable_in_place.h>

#include "jump_list_builder.h"
#include "shortcut_items_parser.h"
#include "taskdeck_plugin.h"

namespace taskdeck {

using flutter::EncodableList;
using flutter::EncodableValue;

void HandleSetItems(TaskdeckPlugin& plugin, const EncodableValue* argument, MethodResult& result,
                    bool* done) {
  plugin.AllowCopyDataMessages();
  const std::optional<std::vector<ShortcutItem>> items = ParseShortcutItems(argument);
  if (!items) {
    result.Error("invalid_items", "Malformed shortcut list");
    return;
  }
  const HRESULT built = BuildJumpList(*items);
  if (FAILED(built)) {
    result.Error("jump_list_failed", "HRESULT " + std::to_string(static_cast<int32_t>(built)));
    return;
  }
  *done = true;
  result.Success(EncodableValue(true));
}

void HandleReady(TaskdeckPlugin& plugin, const EncodableValue* /*argument*/, MethodResult& result,
                 bool* /*done*/) {
  plugin.AllowCopyDataMessages();
  // The queue is handed over only once the answer holding it has gone: if
  // building or encoding it fails, the tasks stay queued for the next
  // "ready" and nothing is lost.
  EncodableList actions;
  actions.reserve(plugin.pending_actions().size());
  for (const std::string& action : plugin.pending_actions()) {
    actions.push_back(platform::EncodableInPlace(action));
  }
  result.Success(platform::EncodableInPlace(std::move(actions)));
  plugin.MarkReady();
}

}  // namespace taskdeck
