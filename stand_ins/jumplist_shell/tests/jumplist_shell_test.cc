// The stand-in shell as the plug-in meets it: classes created through the
// prefix's registration, lists published in one process and read in another,
// the transaction's misuse answers, injected faults and object accounting.
#include <windows.h>
#include <objbase.h>
#include <propkey.h>
#include <shobjidl.h>

#include <gtest/gtest.h>
#include <jumplist_shell/records.h>
#include <win_resources/scoped_resources.h>

#include <functional>
#include <string>
#include <vector>

namespace {

using jumplist_shell::Method;
using jumplist_shell::ObjectClass;
using jumplist_shell::PublishedList;
using jumplist_shell::PublishedTask;
using win_resources::ScopedComInitialization;
using win_resources::ScopedComPtr;
using win_resources::ScopedHandle;

std::wstring ExecutablePath() {
  std::wstring buffer(32768, L'\0');
  DWORD length = GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
  return buffer.substr(0, length);
}

std::wstring OwnAppId() { return jumplist_shell::DefaultAppIdFor(ExecutablePath()); }

// An application id that only these tests publish under.
const std::wstring kOtherApp = L"Mirovel.StandIn.Other";

template <typename Interface>
ScopedComPtr<Interface> Create(REFCLSID clsid, REFIID iid, HRESULT* result = nullptr) {
  ScopedComPtr<Interface> object;
  HRESULT hr = CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, iid, object.receive_void());
  if (result != nullptr) *result = hr;
  return object;
}

struct LinkFields {
  std::wstring path;
  std::wstring arguments;
  std::wstring icon_path;
  int icon_index;
  std::wstring description;
  std::wstring title;
};

const LinkFields kConnect{L"C:\\App\\Mirovel.V2.exe",
                          L"--taskdeck=connect",
                          L"C:\\App\\icons.dll",
                          3,
                          L"Connect to the fastest server",
                          L"Connect"};
const LinkFields kQuit{L"C:\\App\\tools\\task_relay.exe", L"--taskdeck=quit", L"", 0, L"", L""};

// Sets every field of a new link; the title is committed unless told not to.
ScopedComPtr<IShellLinkW> MakeLink(const LinkFields& fields, bool commit_title = true) {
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

ScopedComPtr<IObjectArray> MakeArray(const std::vector<LinkFields>& links,
                                     bool commit_titles = true) {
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

// One whole publication, as a client makes it.
HRESULT Publish(const std::vector<LinkFields>& links, bool commit_titles = true) {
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

void ExpectNoLiveObjects() {
  for (ObjectClass object_class : jumplist_shell::kAllObjectClasses) {
    jumplist_shell::ObjectCounts counts = jumplist_shell::ReadObjectCounts(object_class);
    EXPECT_EQ(counts.live, 0) << jumplist_shell::ObjectClassName(object_class);
    EXPECT_EQ(counts.over_released, 0) << jumplist_shell::ObjectClassName(object_class);
  }
}

// Runs jumplist_tool.exe (beside this test) and returns its standard output.
std::string RunTool(const wchar_t* command) {
  std::wstring exe = ExecutablePath();
  exe = exe.substr(0, exe.find_last_of(L'\\') + 1) + L"jumplist_tool.exe";
  SECURITY_ATTRIBUTES inherit{sizeof(inherit), nullptr, TRUE};
  ScopedHandle read_end, write_end;
  if (!CreatePipe(read_end.receive(), write_end.receive(), &inherit, 0)) return "";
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
    return "";
  }
  ScopedHandle process_handle(process.hProcess), thread_handle(process.hThread);
  write_end.reset();
  std::string output;
  char chunk[4096];
  DWORD got = 0;
  while (ReadFile(read_end.get(), chunk, sizeof(chunk), &got, nullptr) && got > 0) {
    output.append(chunk, got);
  }
  WaitForSingleObject(process_handle.get(), 10000);
  return output;
}

class JumplistShellTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(SUCCEEDED(com_.result()));
    Forget();
  }
  void TearDown() override { Forget(); }

  // Only this program's list: another program's is not ours to drop.
  static void Forget() {
    jumplist_shell::DeletePublishedList(OwnAppId());
    jumplist_shell::DeletePublishedList(kOtherApp);
    jumplist_shell::ClearFaults();
    jumplist_shell::ResetObjectCounts();
  }

  ScopedComInitialization com_{COINIT_APARTMENTTHREADED};
};

TEST_F(JumplistShellTest, CommittedTasksAreReadableHereAndFromAnotherProcess) {
  ASSERT_EQ(Publish({kConnect, kQuit}), S_OK);

  std::vector<PublishedTask> tasks = OwnTasks();
  ASSERT_EQ(tasks.size(), 2u);
  ExpectTask(tasks[0], kConnect);
  ExpectTask(tasks[1], kQuit);
  ExpectNoLiveObjects();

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
  ExpectNoLiveObjects();
}

TEST_F(JumplistShellTest, AccountingSeesLeaksAndOverReleases) {
  // The array of removed destinations is the client's to release too.
  auto list = Create<ICustomDestinationList>(CLSID_DestinationList, IID_ICustomDestinationList);
  ASSERT_TRUE(list);
  UINT slots = 0;
  IObjectArray* removed = nullptr;
  ASSERT_EQ(list->BeginList(&slots, IID_IObjectArray, reinterpret_cast<void**>(&removed)), S_OK);
  EXPECT_EQ(list->AbortList(), S_OK);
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
}

}  // namespace
