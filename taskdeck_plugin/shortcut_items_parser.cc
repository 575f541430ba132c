#include "shortcut_items_parser.h"

#include <platform/text_conversion.h>

#include <string>

#include "action_identifier.h"

namespace taskdeck {

namespace {

using flutter::EncodableList;
using flutter::EncodableMap;
using flutter::EncodableValue;

const EncodableValue* Lookup(const EncodableMap& map, const char* key) {
  auto it = map.find(EncodableValue(key));
  return it == map.end() ? nullptr : &it->second;
}

// Returns the string under key, or empty when it is missing or of another
// type.
std::string StringAt(const EncodableMap& map, const char* key) {
  const EncodableValue* value = Lookup(map, key);
  const auto* text = std::get_if<std::string>(value);
  return text == nullptr ? std::string() : *text;
}

}  // namespace

std::optional<std::vector<ShortcutItem>> ParseShortcutItems(const EncodableValue* argument) {
  std::vector<ShortcutItem> items;
  if (argument == nullptr || argument->IsNull()) return items;
  const auto* list = std::get_if<EncodableList>(argument);
  if (list == nullptr) return std::nullopt;

  for (const EncodableValue& element : *list) {
    const auto* map = std::get_if<EncodableMap>(&element);
    if (map == nullptr) return std::nullopt;
    const std::string id = StringAt(*map, "id");
    if (!IsValidActionIdentifier(id)) return std::nullopt;

    ShortcutItem item;
    item.id = platform::Utf8ToWide(id);
    item.title = platform::Utf8ToWide(StringAt(*map, "title"));
    item.subtitle = platform::Utf8ToWide(StringAt(*map, "subtitle"));
    const EncodableValue* icon_value = Lookup(*map, "icon");
    const auto* icon = std::get_if<EncodableMap>(icon_value);
    if (icon != nullptr) {
      item.icon_path = platform::Utf8ToWide(StringAt(*icon, "windowsPath"));
      const EncodableValue* index = Lookup(*icon, "windowsIndex");
      const auto* index32 = std::get_if<int32_t>(index);
      item.icon_index = index32 == nullptr ? 0 : *index32;
    }
    items.push_back(std::move(item));
  }
  return items;
}

}  // namespace taskdeck
