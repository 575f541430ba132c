#include "shell_test_fixture.h"

#include <propkey.h>

#include <cstring>

namespace jumplist_shell_test {

using jumplist_shell::PublishedList;
using jumplist_shell::PublishedTask;
using win_resources::ScopedComPtr;

std::wstring ExecutablePath() {
  std::wstring buffer(32768, L'\0');
  DWORD length = GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
  return buffer.substr(0, length);
}

std::wstring OwnAppId() { return jumplist_shell::DefaultAppIdFor(ExecutablePath()); }

ScopedComPtr<IShellLinkW> MakeLink(const LinkFields& fields, bool commit_title) {
  ScopedComPtr<IShellLinkW> link = Create<IShellLinkW>(CLSID_ShellLink, IID_IShellLinkW);
  if (!link) return link;
  link->SetPath(fields.path.c_str());
  link->SetArguments(fields.arguments.c_str());
  link->SetIconLocation(fields.icon_path.c_str(), fields.icon_index);
  link->SetDescription(fields.description.c_str());
  ScopedComPtr<IPropertyStore> store;
  EXPECT_EQ(link->QueryInterface(IID_IPropertyStore, store.receive_void()), S_OK);
  PROPVARIANT title;
  title.vt = VT_LPWSTR;
  title.pwszVal = const_cast<wchar_t*>(fields.title.c_str());
  EXPECT_EQ(store->SetValue(PKEY_Title, title), S_OK);
  if (commit_title) {
    EXPECT_EQ(store->Commit(), S_OK);
  }
  return link;
}

ScopedComPtr<IObjectArray> MakeArray(const std::vector<LinkFields>& links, bool commit_titles) {
  auto collection =
      Create<IObjectCollection>(CLSID_EnumerableObjectCollection, IID_IObjectCollection);
  ScopedComPtr<IObjectArray> array;
  if (!collection) return array;
  for (const LinkFields& fields : links) {
    ScopedComPtr<IShellLinkW> link = MakeLink(fields, commit_titles);
    EXPECT_EQ(collection->AddObject(link.get()), S_OK);
  }
  EXPECT_EQ(collection->QueryInterface(IID_IObjectArray, array.receive_void()), S_OK);
  return array;
}

HRESULT Publish(const std::vector<LinkFields>& links, bool commit_titles) {
  auto list = Create<ICustomDestinationList>(CLSID_DestinationList, IID_ICustomDestinationList);
  if (!list) return E_FAIL;
  UINT slots = 0;
  ScopedComPtr<IObjectArray> removed;
  HRESULT result = list->BeginList(&slots, IID_IObjectArray, removed.receive_void());
  if (FAILED(result)) return result;
  ScopedComPtr<IObjectArray> array = MakeArray(links, commit_titles);
  result = list->AddUserTasks(array.get());
  if (FAILED(result)) {
    list->AbortList();
    return result;
  }
  return list->CommitList();
}

std::vector<PublishedTask> OwnTasks() {
  PublishedList list;
  if (!jumplist_shell::ReadPublishedList(OwnAppId(), &list)) return {};
  return list.tasks;
}

void ExpectTask(const PublishedTask& task, const LinkFields& fields) {
  EXPECT_EQ(task.path, fields.path);
  EXPECT_EQ(task.arguments, fields.arguments);
  EXPECT_EQ(task.icon_path, fields.icon_path);
  EXPECT_EQ(task.icon_index, fields.icon_index);
  EXPECT_EQ(task.description, fields.description);
  EXPECT_EQ(task.title_type, VT_LPWSTR);
  EXPECT_EQ(task.title, fields.title);
}

void ExpectNoClientFaults() { EXPECT_EQ(jumplist_shell::DescribeClientFaults(), L""); }

HRESULT AdoptedString(const wchar_t* text, PROPVARIANT* value) {
  const size_t bytes = (wcslen(text) + 1) * sizeof(wchar_t);
  auto* copy = static_cast<wchar_t*>(CoTaskMemAlloc(bytes));
  if (copy == nullptr) return E_OUTOFMEMORY;
  memcpy(copy, text, bytes);
  PropVariantInit(value);
  value->vt = VT_LPWSTR;
  value->pwszVal = copy;
  return S_OK;
}

}  // namespace jumplist_shell_test
