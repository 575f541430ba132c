// The stand-in shell's lists as the plug-in publishes them: classes created
// through the prefix's registration, lists published in one process and read
// in another, the transaction's misuse answers, injected faults, and the
// links a list carries.
#include <windows.h>
#include <objbase.h>
#include <propkey.h>
#include <shobjidl.h>

#include <gtest/gtest.h>
#include <jumplist_shell/records.h>
#include <win_resources/scoped_com.h>
#include <win_resources/scoped_handles.h>

#include <functional>
#include <string>
#include <vector>

#include "shell_test_fixture.h"

namespace jumplist_shell_test {
namespace {

using jumplist_shell::Method;
using jumplist_shell::PublishedList;
using jumplist_shell::PublishedTask;
using win_resources::ScopedComPtr;
using win_resources::ScopedHandle;

// Runs jumplist_tool.exe (beside this test) and returns its standard output,
// followed by what went wrong when the tool could not start or did not end
// with 0.
std::string RunTool(const wchar_t* command) {
  std::wstring exe = ExecutablePath();
  exe = exe.substr(0, exe.find_last_of(L'\\') + 1) + L"jumplist_tool.exe";
  SECURITY_ATTRIBUTES inherit{sizeof(inherit), nullptr, TRUE};
  ScopedHandle read_end, write_end;
  if (!CreatePipe(read_end.receive(), write_end.receive(), &inherit, 0)) {
    return "CreatePipe failed with Windows code " + std::to_string(GetLastError());
  }
  SetHandleInformation(read_end.get(), HANDLE_FLAG_INHERIT, 0);
  STARTUPINFOW startup{};
  startup.cb = sizeof(startup);
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdOutput = write_end.get();
  startup.hStdError = write_end.get();
  startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
  std::wstring command_line = L"\"" + exe + L"\" " + command;
  PROCESS_INFORMATION process{};
  if (!CreateProcessW(exe.c_str(), command_line.data(), nullptr, nullptr, TRUE, CREATE_NO_WINDOW,
                      nullptr, nullptr, &startup, &process)) {
    return "CreateProcessW of jumplist_tool.exe failed with Windows code " +
           std::to_string(GetLastError());
  }
  ScopedHandle process_handle(process.hProcess), thread_handle(process.hThread);
  write_end.reset();
  std::string output;
  char chunk[4096];
  DWORD got = 0;
  while (ReadFile(read_end.get(), chunk, sizeof(chunk), &got, nullptr) && got > 0) {
    output.append(chunk, got);
  }
  DWORD exit_code = 0;
  if (WaitForSingleObject(process_handle.get(), 10000) != WAIT_OBJECT_0) {
    output += "[jumplist_tool.exe did not end within 10 s]";
  } else if (GetExitCodeProcess(process_handle.get(), &exit_code) && exit_code != 0) {
    output += "[jumplist_tool.exe ended with exit code " + std::to_string(exit_code) + "]";
  }
  return output;
}

TEST_F(JumplistShellTest, CommittedTasksAreReadableHereAndFromAnotherProcess) {
  ASSERT_EQ(Publish({kConnect, kQuit}), S_OK);

  std::vector<PublishedTask> tasks = OwnTasks();
  ASSERT_EQ(tasks.size(), 2u);
  ExpectTask(tasks[0], kConnect);
  ExpectTask(tasks[1], kQuit);
  ExpectNoClientFaults();

  std::string listed = RunTool(L"list");
  EXPECT_NE(listed.find("\"arguments\":\"--taskdeck=connect\""), std::string::npos) << listed;
  EXPECT_NE(listed.find("\"title\":\"Connect\""), std::string::npos) << listed;
  EXPECT_LT(listed.find("--taskdeck=connect"), listed.find("--taskdeck=quit")) << listed;
}

TEST_F(JumplistShellTest, PublishedListChangesOnlyOnSuccessfulCommitAndDeleteList) {
  ASSERT_EQ(Publish({kConnect}), S_OK);

  // An aborted list and one whose object goes away uncommitted change nothing.
  for (bool abort : {true, false}) {
    auto list = Create<ICustomDestinationList>(CLSID_DestinationList, IID_ICustomDestinationList);
    ASSERT_TRUE(list);
    UINT slots = 0;
    ScopedComPtr<IObjectArray> removed;
    ASSERT_EQ(list->BeginList(&slots, IID_IObjectArray, removed.receive_void()), S_OK);
    ScopedComPtr<IObjectArray> array = MakeArray({kQuit});
    ASSERT_EQ(list->AddUserTasks(array.get()), S_OK);
    if (abort) {
      EXPECT_EQ(list->AbortList(), S_OK);
    }
  }
  std::vector<PublishedTask> tasks = OwnTasks();
  ASSERT_EQ(tasks.size(), 1u);
  ExpectTask(tasks[0], kConnect);

  // A commit replaces the list as a whole.
  ASSERT_EQ(Publish({kQuit}), S_OK);
  tasks = OwnTasks();
  ASSERT_EQ(tasks.size(), 1u);
  ExpectTask(tasks[0], kQuit);

  auto list = Create<ICustomDestinationList>(CLSID_DestinationList, IID_ICustomDestinationList);
  ASSERT_TRUE(list);
  EXPECT_EQ(list->DeleteList(nullptr), S_OK);
  PublishedList gone;
  EXPECT_FALSE(jumplist_shell::ReadPublishedList(OwnAppId(), &gone));
  EXPECT_EQ(list->DeleteList(nullptr), S_OK) << "deleting no list is no failure";
}

TEST_F(JumplistShellTest, ListsAreKeptPerApplicationId) {
  ASSERT_EQ(Publish({kConnect}), S_OK);
  {
    auto list = Create<ICustomDestinationList>(CLSID_DestinationList, IID_ICustomDestinationList);
    ASSERT_TRUE(list);
    ASSERT_EQ(list->SetAppID(kOtherApp.c_str()), S_OK);
    UINT slots = 0;
    ScopedComPtr<IObjectArray> removed;
    ASSERT_EQ(list->BeginList(&slots, IID_IObjectArray, removed.receive_void()), S_OK);
    ScopedComPtr<IObjectArray> array = MakeArray({kQuit});
    ASSERT_EQ(list->AddUserTasks(array.get()), S_OK);
    ASSERT_EQ(list->CommitList(), S_OK);
  }
  PublishedList other;
  ASSERT_TRUE(jumplist_shell::ReadPublishedList(L"mirovel.standin.other", &other))
      << "application ids compare without regard to case";
  EXPECT_EQ(other.app_id, kOtherApp);
  ASSERT_EQ(other.tasks.size(), 1u);
  ExpectTask(other.tasks[0], kQuit);
  ASSERT_EQ(OwnTasks().size(), 1u) << "the other application's commit left ours alone";

  auto list = Create<ICustomDestinationList>(CLSID_DestinationList, IID_ICustomDestinationList);
  ASSERT_TRUE(list);
  EXPECT_EQ(list->DeleteList(kOtherApp.c_str()), S_OK);
  EXPECT_FALSE(jumplist_shell::ReadPublishedList(kOtherApp, &other));
  EXPECT_EQ(OwnTasks().size(), 1u);
}

TEST_F(JumplistShellTest, TitleSetButNotCommittedIsNotPartOfTheLink) {
  ASSERT_EQ(Publish({kConnect}, /*commit_titles=*/false), S_OK);
  std::vector<PublishedTask> tasks = OwnTasks();
  ASSERT_EQ(tasks.size(), 1u);
  EXPECT_EQ(tasks[0].title_type, VT_EMPTY);
  EXPECT_EQ(tasks[0].description, kConnect.description);
}

TEST_F(JumplistShellTest, LinkInterfacesShareOneIdentityAndStoreKeepsValues) {
  ScopedComPtr<IShellLinkW> link = MakeLink(kConnect);
  ASSERT_TRUE(link);
  ScopedComPtr<IPropertyStore> store;
  ASSERT_EQ(link->QueryInterface(IID_IPropertyStore, store.receive_void()), S_OK);
  ScopedComPtr<IUnknown> from_link, from_store;
  ASSERT_EQ(link->QueryInterface(IID_IUnknown, from_link.receive_void()), S_OK);
  ASSERT_EQ(store->QueryInterface(IID_IUnknown, from_store.receive_void()), S_OK);
  EXPECT_EQ(from_link.get(), from_store.get());
  ScopedComPtr<IShellLinkW> back;
  EXPECT_EQ(store->QueryInterface(IID_IShellLinkW, back.receive_void()), S_OK);

  DWORD count = 0;
  EXPECT_EQ(store->GetCount(&count), S_OK);
  EXPECT_EQ(count, 1u);
  PROPVARIANT title;
  PropVariantInit(&title);
  ASSERT_EQ(store->GetValue(PKEY_Title, &title), S_OK);
  ASSERT_EQ(title.vt, VT_LPWSTR);
  EXPECT_STREQ(title.pwszVal, L"Connect");
  PropVariantClear(&title);

  wchar_t cut[8];
  EXPECT_EQ(link->GetArguments(cut, ARRAYSIZE(cut)), S_OK);
  EXPECT_STREQ(cut, L"--taskd") << "a short buffer gets the text cut and terminated";
}

TEST_F(JumplistShellTest, CallsOutOfOrderAreRefused) {
  auto list = Create<ICustomDestinationList>(CLSID_DestinationList, IID_ICustomDestinationList);
  ASSERT_TRUE(list);
  ScopedComPtr<IObjectArray> array = MakeArray({kConnect});
  EXPECT_EQ(list->AddUserTasks(array.get()), E_UNEXPECTED);
  EXPECT_EQ(list->CommitList(), E_UNEXPECTED);
  EXPECT_EQ(list->AbortList(), E_UNEXPECTED);

  UINT slots = 0;
  ScopedComPtr<IObjectArray> removed;
  EXPECT_EQ(list->BeginList(nullptr, IID_IObjectArray, removed.receive_void()), E_POINTER);
  EXPECT_EQ(list->BeginList(&slots, IID_IShellLinkW, removed.receive_void()), E_NOINTERFACE);
  ASSERT_EQ(list->BeginList(&slots, IID_IObjectArray, removed.receive_void()), S_OK);
  EXPECT_GT(slots, 0u);
  UINT removed_count = 1;
  EXPECT_EQ(removed->GetCount(&removed_count), S_OK);
  EXPECT_EQ(removed_count, 0u);
  ScopedComPtr<IObjectArray> again;
  EXPECT_EQ(list->BeginList(&slots, IID_IObjectArray, again.receive_void()), E_UNEXPECTED);
  EXPECT_EQ(list->SetAppID(L"Other.App"), E_UNEXPECTED);
  EXPECT_EQ(list->AddUserTasks(nullptr), E_INVALIDARG);

  // An element that is not a link spoils the whole call, not half of it.
  auto mixed = Create<IObjectCollection>(CLSID_EnumerableObjectCollection, IID_IObjectCollection);
  ASSERT_TRUE(mixed);
  ScopedComPtr<IShellLinkW> link = MakeLink(kQuit);
  mixed->AddObject(link.get());
  mixed->AddObject(array.get());
  ScopedComPtr<IObjectArray> mixed_array;
  ASSERT_EQ(mixed->QueryInterface(IID_IObjectArray, mixed_array.receive_void()), S_OK);
  EXPECT_EQ(list->AddUserTasks(mixed_array.get()), E_INVALIDARG);
  EXPECT_EQ(list->CommitList(), S_OK);
  EXPECT_TRUE(OwnTasks().empty());
}

// Each row: the method, and one call of it that otherwise succeeds.
struct FaultCase {
  Method method;
  std::function<HRESULT()> call;
};

TEST_F(JumplistShellTest, InjectedFaultHitsOnlyTheNthCall) {
  auto list = Create<ICustomDestinationList>(CLSID_DestinationList, IID_ICustomDestinationList);
  auto other_app =
      Create<ICustomDestinationList>(CLSID_DestinationList, IID_ICustomDestinationList);
  ASSERT_TRUE(list && other_app);
  ScopedComPtr<IShellLinkW> link = MakeLink(kConnect);
  ScopedComPtr<IPropertyStore> store;
  ASSERT_EQ(link->QueryInterface(IID_IPropertyStore, store.receive_void()), S_OK);
  auto collection =
      Create<IObjectCollection>(CLSID_EnumerableObjectCollection, IID_IObjectCollection);
  ASSERT_TRUE(collection);
  PROPVARIANT empty;
  PropVariantInit(&empty);

  auto create = [](REFCLSID clsid, REFIID iid) {
    ScopedComPtr<IUnknown> object;
    return CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, iid, object.receive_void());
  };
  auto query = [](IUnknown* object, REFIID iid) {
    ScopedComPtr<IUnknown> result;
    return object->QueryInterface(iid, result.receive_void());
  };
  const FaultCase cases[] = {
      {Method::kCreateShellLink, [&] { return create(CLSID_ShellLink, IID_IShellLinkW); }},
      {Method::kCreateDestinationList,
       [&] { return create(CLSID_DestinationList, IID_ICustomDestinationList); }},
      {Method::kCreateObjectCollection,
       [&] { return create(CLSID_EnumerableObjectCollection, IID_IObjectCollection); }},
      {Method::kSetAppId, [&] { return other_app->SetAppID(kOtherApp.c_str()); }},
      {Method::kDeleteList, [&] { return list->DeleteList(nullptr); }},
      {Method::kAddObject, [&] { return collection->AddObject(link.get()); }},
      {Method::kQueryObjectArray, [&] { return query(collection.get(), IID_IObjectArray); }},
      {Method::kQueryPropertyStore, [&] { return query(link.get(), IID_IPropertyStore); }},
      {Method::kSetValue, [&] { return store->SetValue(PKEY_Comment, empty); }},
      {Method::kCommit, [&] { return store->Commit(); }},
  };
  const HRESULT kInjected = HRESULT_FROM_WIN32(ERROR_DISK_FULL);
  for (const FaultCase& test_case : cases) {
    SCOPED_TRACE(testing::Message() << jumplist_shell::MethodName(test_case.method));
    jumplist_shell::SetFault(test_case.method, 2, kInjected);
    EXPECT_EQ(test_case.call(), S_OK);
    EXPECT_FALSE(jumplist_shell::ReadFault(test_case.method).fired);
    EXPECT_EQ(test_case.call(), kInjected);
    EXPECT_EQ(test_case.call(), S_OK);
    jumplist_shell::FaultState state = jumplist_shell::ReadFault(test_case.method);
    EXPECT_TRUE(state.fired);
    EXPECT_EQ(state.calls_seen, 3u);
  }
}

TEST_F(JumplistShellTest, FailedTransactionCallsLeaveThePublishedList) {
  ASSERT_EQ(Publish({kConnect}), S_OK);
  const HRESULT kInjected = E_ACCESSDENIED;
  for (Method method : {Method::kBeginList, Method::kAddUserTasks, Method::kCommitList}) {
    SCOPED_TRACE(testing::Message() << jumplist_shell::MethodName(method));
    jumplist_shell::SetFault(method, 1, kInjected);
    EXPECT_EQ(Publish({kQuit}), kInjected);
    std::vector<PublishedTask> tasks = OwnTasks();
    ASSERT_EQ(tasks.size(), 1u);
    ExpectTask(tasks[0], kConnect);
  }
  ExpectNoClientFaults();
}

TEST_F(JumplistShellTest, TaskLinkWithoutPathIsRefusedAndTheListStays) {
  ASSERT_EQ(Publish({kConnect}), S_OK);
  LinkFields empty_path = kQuit;
  empty_path.path = L"";
  EXPECT_EQ(Publish({kQuit, empty_path}), E_INVALIDARG);

  // One that never had a path at all spoils the array just the same.
  auto list = Create<ICustomDestinationList>(CLSID_DestinationList, IID_ICustomDestinationList);
  auto collection =
      Create<IObjectCollection>(CLSID_EnumerableObjectCollection, IID_IObjectCollection);
  auto link = Create<IShellLinkW>(CLSID_ShellLink, IID_IShellLinkW);
  ASSERT_TRUE(list && collection && link);
  ASSERT_EQ(link->SetArguments(L"--taskdeck=quit"), S_OK);
  ASSERT_EQ(collection->AddObject(link.get()), S_OK);
  ScopedComPtr<IObjectArray> array;
  ASSERT_EQ(collection->QueryInterface(IID_IObjectArray, array.receive_void()), S_OK);
  UINT slots = 0;
  ScopedComPtr<IObjectArray> removed;
  ASSERT_EQ(list->BeginList(&slots, IID_IObjectArray, removed.receive_void()), S_OK);
  EXPECT_EQ(list->AddUserTasks(array.get()), E_INVALIDARG);
  EXPECT_EQ(list->AbortList(), S_OK);

  std::vector<PublishedTask> tasks = OwnTasks();
  ASSERT_EQ(tasks.size(), 1u);
  ExpectTask(tasks[0], kConnect);
}

}  // namespace
}  // namespace jumplist_shell_test
