// Equality and GoogleTest printing of a jump-list task as the plug-in parses
// it, for tests that compare whole items. Both go through FieldsOf, whose
// structured binding must name every field of ShortcutItem: a field added
// there does not compile here until it is added, and is then compared and
// shown by every test.
#ifndef TASKDECK_PLUGIN_TESTS_SHORTCUT_ITEM_PRINTING_H_
#define TASKDECK_PLUGIN_TESTS_SHORTCUT_ITEM_PRINTING_H_

#include <gtest/gtest.h>

#include <iterator>
#include <ostream>
#include <tuple>
#include <utility>

#include "shortcut_item.h"

namespace taskdeck {

// Returns every field of item, in declaration order.
inline auto FieldsOf(const ShortcutItem& item) {
  const auto& [id, title, subtitle, icon_path, icon_index] = item;
  return std::tie(id, title, subtitle, icon_path, icon_index);
}

// Names the fields of FieldsOf, in its order.
inline constexpr const char* kShortcutItemFieldNames[] = {"id", "title", "subtitle", "icon_path",
                                                          "icon_index"};
static_assert(std::size(kShortcutItemFieldNames) ==
                  std::tuple_size_v<decltype(FieldsOf(std::declval<const ShortcutItem&>()))>,
              "every field of ShortcutItem has its name here");

inline bool operator==(const ShortcutItem& a, const ShortcutItem& b) {
  return FieldsOf(a) == FieldsOf(b);
}
inline bool operator!=(const ShortcutItem& a, const ShortcutItem& b) { return !(a == b); }

inline void PrintTo(const ShortcutItem& item, std::ostream* out) {
  *out << "{";
  std::apply(
      [out](const auto&... fields) {
        size_t index = 0;
        const auto print = [out, &index](const auto& field) {
          if (index != 0) *out << " ";
          *out << kShortcutItemFieldNames[index] << "=" << ::testing::PrintToString(field);
          ++index;
        };
        (print(fields), ...);
      },
      FieldsOf(item));
  *out << "}";
}

}  // namespace taskdeck

#endif  // TASKDECK_PLUGIN_TESTS_SHORTCUT_ITEM_PRINTING_H_
