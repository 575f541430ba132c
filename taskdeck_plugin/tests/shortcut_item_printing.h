// Equality and GoogleTest printing of a jump-list task as the plug-in parses
// it, for tests that compare whole items. Both go through FieldsOf, whose
// structured binding must name every field of ShortcutItem: a field added
// there does not compile here until it is added, and is then compared and
// shown by every test.
#ifndef TASKDECK_PLUGIN_TESTS_SHORTCUT_ITEM_PRINTING_H_
#define TASKDECK_PLUGIN_TESTS_SHORTCUT_ITEM_PRINTING_H_

#include <test_support/field_printing.h>

#include <ostream>
#include <tuple>

#include "shortcut_item.h"

namespace taskdeck {

// Returns every field of item, in declaration order.
inline auto FieldsOf(const ShortcutItem& item) {
  const auto& [id, title, subtitle, icon_path, icon_index] = item;
  return std::tie(id, title, subtitle, icon_path, icon_index);
}

// Names the fields of FieldsOf, in its order (PrintFields checks the count).
inline constexpr const char* kShortcutItemFieldNames[] = {"id", "title", "subtitle", "icon_path",
                                                          "icon_index"};

inline bool operator==(const ShortcutItem& a, const ShortcutItem& b) {
  return FieldsOf(a) == FieldsOf(b);
}
inline bool operator!=(const ShortcutItem& a, const ShortcutItem& b) { return !(a == b); }

inline void PrintTo(const ShortcutItem& item, std::ostream* out) {
  test_support::PrintFields(kShortcutItemFieldNames, FieldsOf(item), out);
}

}  // namespace taskdeck

#endif  // TASKDECK_PLUGIN_TESTS_SHORTCUT_ITEM_PRINTING_H_
