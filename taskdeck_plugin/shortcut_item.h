// One jump-list task as the interface describes it.
#ifndef TASKDECK_PLUGIN_SHORTCUT_ITEM_H_
#define TASKDECK_PLUGIN_SHORTCUT_ITEM_H_

#include <cstdint>
#include <string>

namespace taskdeck {

struct ShortcutItem {
  std::wstring id;         // a valid action identifier
  std::wstring title;      // may be empty
  std::wstring subtitle;   // the description; may be empty
  std::wstring icon_path;  // empty: the host executable
  int32_t icon_index = 0;
};

}  // namespace taskdeck

#endif  // TASKDECK_PLUGIN_SHORTCUT_ITEM_H_
