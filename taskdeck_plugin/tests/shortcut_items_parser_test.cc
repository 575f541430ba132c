#include "shortcut_items_parser.h"

#include <gtest/gtest.h>
#include <platform/text_conversion.h>

#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "shortcut_item_printing.h"

namespace taskdeck {
namespace {

using flutter::EncodableList;
using flutter::EncodableMap;
using flutter::EncodableValue;

EncodableValue Text(const char* text) { return EncodableValue(std::string(text)); }

// One element of the list as the interface sends it, built field by field.
// A field takes any value, so that a case can give one of the wrong type;
// IconPath and IconIndex fill the "icon" map, which Icon replaces whole.
class Item {
 public:
  // An element without "id".
  Item() = default;
  explicit Item(EncodableValue id) { Set("id", std::move(id)); }
  explicit Item(const char* id) : Item(Text(id)) {}

  Item& Title(EncodableValue title) { return Set("title", std::move(title)); }
  Item& Subtitle(EncodableValue subtitle) { return Set("subtitle", std::move(subtitle)); }
  Item& Icon(EncodableValue icon) { return Set("icon", std::move(icon)); }
  Item& IconPath(EncodableValue path) { return SetIconField("windowsPath", std::move(path)); }
  Item& IconIndex(EncodableValue index) { return SetIconField("windowsIndex", std::move(index)); }

  operator EncodableValue() const { return EncodableValue(fields_); }

 private:
  Item& Set(const char* key, EncodableValue value) {
    fields_[Text(key)] = std::move(value);
    return *this;
  }
  Item& SetIconField(const char* key, EncodableValue value) {
    EncodableValue& icon = fields_[Text("icon")];
    if (!std::holds_alternative<EncodableMap>(icon)) icon = EncodableValue(EncodableMap{});
    std::get<EncodableMap>(icon)[Text(key)] = std::move(value);
    return *this;
  }

  EncodableMap fields_;
};

EncodableValue List(std::vector<EncodableValue> elements) {
  return EncodableValue(EncodableList(std::move(elements)));
}

struct ParseCase {
  const char* name;
  std::optional<EncodableValue> argument;  // nullopt: no argument at all
  std::optional<std::vector<ShortcutItem>> items;
};

TEST(ShortcutItemsParserTest, ParsesTheSetItemsArgument) {
  const EncodableValue full = Item("connect")
                                  .Title(Text("Connect"))
                                  .Subtitle(Text("Connect to the fastest server"))
                                  .IconPath(Text("C:\\i.ico"))
                                  .IconIndex(EncodableValue(3));
  const ShortcutItem full_item = {L"connect", L"Connect", L"Connect to the fastest server",
                                  L"C:\\i.ico", 3};
  const ShortcutItem bare_connect = {L"connect", L"", L"", L"", 0};
  const ShortcutItem bare_ok = {L"ok", L"", L"", L"", 0};
  const std::string longest(64, 'a');

  const std::vector<ParseCase> cases = {
      {"no argument", std::nullopt, std::vector<ShortcutItem>{}},
      {"null", EncodableValue(), std::vector<ShortcutItem>{}},
      {"empty list", List({}), std::vector<ShortcutItem>{}},
      {"map instead of list", full, std::nullopt},
      {"string instead of list", Text("connect"), std::nullopt},
      {"every field", List({full}), std::vector<ShortcutItem>{full_item}},
      {"order and duplicates kept", List({Item("ok"), Item("connect"), Item("ok")}),
       std::vector<ShortcutItem>{bare_ok, bare_connect, bare_ok}},
      {"UTF-8 title", List({Item("ok").Title(Text("Caf\xC3\xA9"))}),
       std::vector<ShortcutItem>{{L"ok", L"Caf\u00e9", L"", L"", 0}}},
      {"64-character id", List({Item(longest.c_str())}),
       std::vector<ShortcutItem>{{std::wstring(64, L'a'), L"", L"", L"", 0}}},
      {"65-character id", List({Item(std::string(65, 'a').c_str())}), std::nullopt},
      {"empty id", List({Item("")}), std::nullopt},
      {"id with space", List({Item("two words")}), std::nullopt},
      {"id with slash", List({Item("bad/id")}), std::nullopt},
      {"id is a number", List({Item(EncodableValue(7))}), std::nullopt},
      {"id missing", List({Item().Title(Text("x"))}), std::nullopt},
      {"bad element after a good one", List({Item("ok"), Item("bad/id")}), std::nullopt},
      {"element not a map", List({Item("ok"), Text("connect")}), std::nullopt},
      {"title and subtitle of another type",
       List({Item("ok").Title(EncodableValue(1)).Subtitle(EncodableValue(true))}),
       std::vector<ShortcutItem>{bare_ok}},
      {"icon as a string", List({Item("ok").Icon(Text("C:\\i.ico"))}),
       std::vector<ShortcutItem>{bare_ok}},
      {"windowsIndex as a 64-bit integer",
       List({Item("ok").IconPath(Text("C:\\i.ico")).IconIndex(EncodableValue(int64_t{1} << 40))}),
       std::vector<ShortcutItem>{{L"ok", L"", L"", L"C:\\i.ico", 0}}},
      {"negative windowsIndex", List({Item("ok").IconIndex(EncodableValue(-2))}),
       std::vector<ShortcutItem>{{L"ok", L"", L"", L"", -2}}},
  };
  for (const ParseCase& test_case : cases) {
    const auto items = ParseShortcutItems(test_case.argument ? &*test_case.argument : nullptr);
    EXPECT_EQ(items, test_case.items) << test_case.name;
  }
}

}  // namespace
}  // namespace taskdeck
