// Turns the argument of "setItems" into the tasks to publish.
#ifndef TASKDECK_PLUGIN_SHORTCUT_ITEMS_PARSER_H_
#define TASKDECK_PLUGIN_SHORTCUT_ITEMS_PARSER_H_

#include <flutter/encodable_value.h>

#include <optional>
#include <vector>

#include "shortcut_item.h"

namespace taskdeck {

// Returns no tasks for a null or absent argument, else the tasks of a list of
// maps, each with a valid "id"; takes "title", "subtitle" and "icon"
// ("windowsPath", "windowsIndex") of another type as missing. Returns nothing
// when the list or any element is malformed.
std::optional<std::vector<ShortcutItem>> ParseShortcutItems(
    const flutter::EncodableValue* argument);

}  // namespace taskdeck

#endif  // TASKDECK_PLUGIN_SHORTCUT_ITEMS_PARSER_H_
