// The stand-in shell's accounting of what its clients hold: leaks and
// over-releases, the refusal of released objects, the husks of the latest
// ones it keeps, and the CoTaskMem blocks that cross its interfaces.
#include <windows.h>
#include <objbase.h>
#include <propkey.h>
#include <shobjidl.h>

#include <gtest/gtest.h>
#include <jumplist_shell/records.h>
#include <win_resources/scoped_com.h>

#include <functional>
#include <string>
#include <vector>

#include "shell_test_fixture.h"

namespace jumplist_shell_test {
namespace {

using jumplist_shell::ObjectClass;
using jumplist_shell::ObjectCounts;
using jumplist_shell::PublishedTask;
using win_resources::ScopedComPtr;

TEST_F(JumplistShellTest, AccountingSeesLeaksAndOverReleases) {
  // The array of removed destinations is the client's to release too.
  auto list = Create<ICustomDestinationList>(CLSID_DestinationList, IID_ICustomDestinationList);
  ASSERT_TRUE(list);
  UINT slots = 0;
  IObjectArray* removed = nullptr;
  ASSERT_EQ(list->BeginList(&slots, IID_IObjectArray, reinterpret_cast<void**>(&removed)), S_OK);
  EXPECT_EQ(list->AbortList(), S_OK);
  list.reset();
  EXPECT_EQ(jumplist_shell::ReadObjectCounts(ObjectClass::kObjectCollection).live, 1);
  removed->Release();
  EXPECT_EQ(jumplist_shell::ReadObjectCounts(ObjectClass::kObjectCollection).live, 0);

  ScopedComPtr<IShellLinkW> link = MakeLink(kQuit);
  ASSERT_TRUE(link);
  IShellLinkW* raw = link.get();
  link.reset();
  raw->Release();
  jumplist_shell::ObjectCounts links = jumplist_shell::ReadObjectCounts(ObjectClass::kShellLink);
  EXPECT_EQ(links.created, 1);
  EXPECT_EQ(links.live, 0);
  EXPECT_EQ(links.over_released, 1);
  EXPECT_EQ(jumplist_shell::DescribeClientFaults(),
            L"ShellLink: 1 AddRef or Release after the last Release");
  jumplist_shell::ResetObjectCounts();
}

TEST_F(JumplistShellTest, OnlyTheLatestReleasedObjectsAreKept) {
  // A client that publishes all its life makes objects without end; the
  // stand-in keeps the husks of the latest ones only.
  const int publications = 3 * jumplist_shell::kReleasedObjectsKept;
  for (int i = 0; i < publications; ++i) ASSERT_EQ(Publish({kConnect, kQuit}), S_OK) << i;
  LONG kept = 0;
  for (ObjectClass object_class : jumplist_shell::kAllObjectClasses) {
    const ObjectCounts counts = jumplist_shell::ReadObjectCounts(object_class);
    EXPECT_EQ(counts.live, 0) << jumplist_shell::ObjectClassName(object_class);
    kept += counts.released_kept;
  }
  EXPECT_EQ(jumplist_shell::ReadObjectCounts(ObjectClass::kShellLink).created, 2 * publications);
  EXPECT_LE(kept, jumplist_shell::kReleasedObjectsKept);

  // The latest released is still refused and counted.
  IShellLinkW* link = MakeLink(kQuit).release();
  ASSERT_NE(link, nullptr);
  link->Release();
  EXPECT_EQ(link->SetPath(L"C:\\other.exe"), E_UNEXPECTED);
  EXPECT_EQ(jumplist_shell::ReadObjectCounts(ObjectClass::kShellLink).used_after_release, 1);
  jumplist_shell::ResetObjectCounts();
}

TEST_F(JumplistShellTest, EveryCallOnAReleasedObjectIsRefusedAndCounted) {
  ASSERT_EQ(Publish({kConnect}), S_OK);
  // The client keeps each pointer past the object's last Release.
  ICustomDestinationList* list =
      Create<ICustomDestinationList>(CLSID_DestinationList, IID_ICustomDestinationList).release();
  IObjectCollection* collection =
      Create<IObjectCollection>(CLSID_EnumerableObjectCollection, IID_IObjectCollection).release();
  ScopedComPtr<IShellLinkW> made = MakeLink(kQuit);
  ASSERT_TRUE(list && collection && made);
  IPropertyStore* store = nullptr;
  ASSERT_EQ(made->QueryInterface(IID_IPropertyStore, reinterpret_cast<void**>(&store)), S_OK);
  IShellLinkW* link = made.release();
  for (IUnknown* object : std::vector<IUnknown*>{list, collection, link, store}) object->Release();

  UINT count = 0;
  wchar_t text[32] = L"";
  int index = 0;
  PROPVARIANT value;
  PropVariantInit(&value);
  ScopedComPtr<IUnknown> unknown;
  struct Case {
    const char* name;
    ObjectClass object_class;
    std::function<HRESULT()> call;
  };
  const Case cases[] = {
      {"DeleteList", ObjectClass::kDestinationList, [&] { return list->DeleteList(nullptr); }},
      {"BeginList", ObjectClass::kDestinationList,
       [&] { return list->BeginList(&count, IID_IObjectArray, unknown.receive_void()); }},
      {"QueryInterface", ObjectClass::kDestinationList,
       [&] { return list->QueryInterface(IID_IUnknown, unknown.receive_void()); }},
      {"GetCount", ObjectClass::kObjectCollection, [&] { return collection->GetCount(&count); }},
      {"Clear", ObjectClass::kObjectCollection, [&] { return collection->Clear(); }},
      {"SetPath", ObjectClass::kShellLink, [&] { return link->SetPath(L"C:\\other.exe"); }},
      {"GetIconLocation", ObjectClass::kShellLink,
       [&] { return link->GetIconLocation(text, ARRAYSIZE(text), &index); }},
      {"IPropertyStore::GetValue", ObjectClass::kShellLink,
       [&] { return store->GetValue(PKEY_Title, &value); }},
      {"IPropertyStore::Commit", ObjectClass::kShellLink, [&] { return store->Commit(); }},
  };
  LONG expected[3] = {0, 0, 0};
  for (const Case& test_case : cases) {
    EXPECT_EQ(test_case.call(), E_UNEXPECTED) << test_case.name;
    ++expected[static_cast<int>(test_case.object_class)];
  }
  EXPECT_EQ(value.vt, VT_EMPTY);
  for (ObjectClass object_class : jumplist_shell::kAllObjectClasses) {
    const ObjectCounts counts = jumplist_shell::ReadObjectCounts(object_class);
    EXPECT_EQ(counts.used_after_release, expected[static_cast<int>(object_class)])
        << jumplist_shell::ObjectClassName(object_class);
    EXPECT_EQ(counts.live, 0) << jumplist_shell::ObjectClassName(object_class);
  }
  std::vector<PublishedTask> tasks = OwnTasks();
  ASSERT_EQ(tasks.size(), 1u) << "the released list's DeleteList deleted nothing";
  ExpectTask(tasks[0], kConnect);
  jumplist_shell::ResetObjectCounts();
}

TEST_F(JumplistShellTest, TaskMemoryThatCrossesTheStoreIsAccounted) {
  ScopedComPtr<IShellLinkW> link = MakeLink(kConnect);
  ASSERT_TRUE(link);
  EXPECT_EQ(jumplist_shell::ReadMemoryCounts().taken, 0)
      << "a title in the caller's own memory is not a CoTaskMem block";
  ScopedComPtr<IPropertyStore> store;
  ASSERT_EQ(link->QueryInterface(IID_IPropertyStore, store.receive_void()), S_OK);

  // A value from GetValue is the caller's to clear.
  PROPVARIANT value;
  ASSERT_EQ(store->GetValue(PKEY_Title, &value), S_OK);
  EXPECT_EQ(jumplist_shell::ReadMemoryCounts().handed_out, 1);
  EXPECT_NE(jumplist_shell::DescribeClientFaults().find(
                L"CoTaskMem: 1 blocks handed out by the stand-in and never freed"),
            std::wstring::npos);
  PropVariantClear(&value);
  EXPECT_EQ(jumplist_shell::ReadMemoryCounts().handed_out_unfreed, 0);

  // A value the caller allocated stays the caller's after SetValue.
  PROPVARIANT title;
  ASSERT_EQ(AdoptedString(L"Quit", &title), S_OK);
  ASSERT_EQ(store->SetValue(PKEY_Title, title), S_OK);
  EXPECT_EQ(jumplist_shell::ReadMemoryCounts().taken, 1);
  EXPECT_NE(jumplist_shell::DescribeClientFaults().find(
                L"CoTaskMem: 1 blocks passed to the stand-in and never freed by their owner"),
            std::wstring::npos);
  PropVariantClear(&title);
  EXPECT_EQ(jumplist_shell::ReadMemoryCounts().taken_unfreed, 0);

  // The store kept its own copy.
  ASSERT_EQ(store->GetValue(PKEY_Title, &value), S_OK);
  ASSERT_EQ(value.vt, VT_LPWSTR);
  EXPECT_STREQ(value.pwszVal, L"Quit");
  PropVariantClear(&value);
}

}  // namespace
}  // namespace jumplist_shell_test
