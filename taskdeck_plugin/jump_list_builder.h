// Publishes the tasks as the user-tasks category of the taskbar jump list,
// in one transaction of the shell's custom destination list.
#ifndef TASKDECK_PLUGIN_JUMP_LIST_BUILDER_H_
#define TASKDECK_PLUGIN_JUMP_LIST_BUILDER_H_

#include <windows.h>
#include <shobjidl.h>

#include <win_resources/scoped_com.h>

#include <string>
#include <vector>

#include "shortcut_item.h"

namespace taskdeck {

// Replaces the published tasks with items, in their order; no items removes
// the jump list. Returns the commit's (or deletion's) result, else the
// first failure, after which the previous list stays as it was.
HRESULT BuildJumpList(const std::vector<ShortcutItem>& items);

// Creates one task: a shell link that starts target with the item's launch
// argument, its icon (default: the module's), description and title. On
// success, *link owns the new link.
HRESULT CreateTaskLink(const std::wstring& target, const std::wstring& module_path,
                       const ShortcutItem& item, win_resources::ScopedComPtr<IShellLinkW>* link);

}  // namespace taskdeck

#endif  // TASKDECK_PLUGIN_JUMP_LIST_BUILDER_H_
