#include "jump_list_builder.h"

#include <propkey.h>
#include <propsys.h>
#include <propvarutil.h>

#include <platform/best_effort.h>
#include <platform/module_path.h>

#include <algorithm>

#include "launch_argument.h"
#include "task_executable.h"
#include "task_target.h"

namespace taskdeck {

namespace {

using platform::BestEffort;
using win_resources::ScopedComInitialization;
using win_resources::ScopedComPtr;
using win_resources::ScopedPropVariant;

HRESULT SetTitle(IPropertyStore* store, const std::wstring& title) {
  ScopedPropVariant value;
  const HRESULT result = InitPropVariantFromString(title.c_str(), value.receive());
  if (FAILED(result)) return result;
  return store->SetValue(PKEY_Title, value.get());  // the store keeps its own copy
}

// Does everything between BeginList and CommitList; the caller abandons the
// list on a failure here.
HRESULT AddUserTasks(ICustomDestinationList* list, const std::vector<ShortcutItem>& items) {
  ScopedComPtr<IObjectCollection> collection;
  HRESULT result = CoCreateInstance(CLSID_EnumerableObjectCollection, nullptr, CLSCTX_INPROC_SERVER,
                                    IID_IObjectCollection, collection.receive_void());
  if (FAILED(result)) return result;

  const std::wstring module_path = platform::GetModulePath();
  const std::wstring target = ResolveTaskTarget(module_path, TaskExecutable());
  for (const ShortcutItem& item : items) {
    ScopedComPtr<IShellLinkW> link;
    result = CreateTaskLink(target, module_path, item, &link);
    if (FAILED(result)) return result;
    // Goes past a refusal: the collection refuses an object only when it
    // cannot grow, and the list is then published without that task rather
    // than not at all.
    BestEffort(collection->AddObject(link.get()));
  }

  ScopedComPtr<IObjectArray> tasks;
  result = collection->QueryInterface(IID_IObjectArray, tasks.receive_void());
  if (FAILED(result)) return result;
  return list->AddUserTasks(tasks.get());
}

HRESULT Publish(const std::vector<ShortcutItem>& items) {
  ScopedComPtr<ICustomDestinationList> list;
  HRESULT result = CoCreateInstance(CLSID_DestinationList, nullptr, CLSCTX_INPROC_SERVER,
                                    IID_ICustomDestinationList, list.receive_void());
  if (FAILED(result)) return result;
  // Deletes the list of this process's own application: a null application id
  // names it.
  if (items.empty()) return list->DeleteList(nullptr);

  // Adds every task whatever the slot count, and leaves the removed
  // destinations aside: they are of no interest to a list of user tasks only.
  UINT slots = 0;
  ScopedComPtr<IObjectArray> removed;
  result = list->BeginList(&slots, IID_IObjectArray, removed.receive_void());
  if (FAILED(result)) return result;

  // Treats running out of memory for the paths and arguments as any other
  // failure after BeginList: the transaction is abandoned. Catches everything,
  // as every guard of ours does: nothing else throws here, and under
  // _HAS_EXCEPTIONS=0 Microsoft's library calls its own class std::bad_alloc,
  // not the one its operator new throws, so a catch by that name takes nothing.
  try {
    result = AddUserTasks(list.get(), items);
  } catch (...) {
    result = E_OUTOFMEMORY;
  }
  if (FAILED(result)) {
    BestEffort(list->AbortList());  // the previous list stays published
    return result;
  }
  return list->CommitList();
}

}  // namespace

HRESULT BuildJumpList(const std::vector<ShortcutItem>& items) {
  // Initialises COM for the thread, outliving every interface pointer of the
  // publication. When the thread is already in another apartment, the
  // publication goes on in that one.
  ScopedComInitialization com(COINIT_APARTMENTTHREADED);
  return Publish(items);
}

HRESULT CreateTaskLink(const std::wstring& target, const std::wstring& module_path,
                       const ShortcutItem& item, ScopedComPtr<IShellLinkW>* link) {
  ScopedComPtr<IShellLinkW> new_link;
  HRESULT result = CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkW,
                                    new_link.receive_void());
  if (FAILED(result)) return result;

  // Goes past what these return: the shell reports nothing useful for them,
  // and a bad value shows in the jump list, not here.
  BestEffort(new_link->SetPath(target.c_str()));
  BestEffort(new_link->SetArguments(MakeLaunchArgument(item.id).c_str()));
  BestEffort(new_link->SetIconLocation(
      item.icon_path.empty() ? module_path.c_str() : item.icon_path.c_str(), item.icon_index));
  BestEffort(
      new_link->SetDescription(item.subtitle.empty() ? item.title.c_str() : item.subtitle.c_str()));

  ScopedComPtr<IPropertyStore> store;
  result = new_link->QueryInterface(IID_IPropertyStore, store.receive_void());
  if (FAILED(result)) return result;
  result = SetTitle(store.get(), item.title);
  if (FAILED(result)) return result;
  result = store->Commit();
  if (FAILED(result)) return result;

  *link = std::move(new_link);
  return result;
}

}  // namespace taskdeck
