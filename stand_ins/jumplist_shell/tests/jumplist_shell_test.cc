// The stand-in shell as the plug-in meets it: classes created through the
// prefix's registration, lists published in one process and read in another,
// the transaction's misuse answers, injected faults, object accounting, the
// refusal of released objects and of calls across apartments, and the
// CoTaskMem blocks that cross its interfaces.
#include <windows.h>
#include <objbase.h>
#include <propkey.h>
#include <shobjidl.h>

#include <gtest/gtest.h>
#include <jumplist_shell/records.h>
#include <win_resources/scoped_com.h>
#include <win_resources/scoped_handles.h>

#include <condition_variable>
#include <cstring>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

using jumplist_shell::Method;
using jumplist_shell::ObjectClass;
using jumplist_shell::ObjectCounts;
using jumplist_shell::PublishedList;
using jumplist_shell::PublishedTask;
using win_resources::ScopedComInitialization;
using win_resources::ScopedComPtr;
using win_resources::ScopedHandle;

// The buffer holds 32768 characters, so a long path fits without a retry. GetModuleFileNameW
// returns the length without the terminator, and cutting to it drops the padding of zeros. If the
// call fails the length is 0 and the result is an empty string.
std::wstring ExecutablePath() {
  std::wstring buffer(32768, L'\0');
  DWORD length = GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
  return buffer.substr(0, length);
}

// Publish() makes no SetAppID call, so its lists are filed under an id derived from the
// executable's path. OwnTasks() and SetUp() must derive the id in the same way to find them.
std::wstring OwnAppId() { return jumplist_shell::DefaultAppIdFor(ExecutablePath()); }

// An application id that only these tests publish under.
const std::wstring kOtherApp = L"Mirovel.StandIn.Other";

// Yields an empty pointer when creation fails, so callers test the pointer before using it. A
// caller that wants the code as well passes `result`, which is written on success and failure
// alike.
template <typename Interface>
ScopedComPtr<Interface> Create(REFCLSID clsid, REFIID iid, HRESULT* result = nullptr) {
  ScopedComPtr<Interface> object;
  HRESULT hr = CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, iid, object.receive_void());
  if (result != nullptr) *result = hr;
  return object;
}

// Carries one link's values both ways: MakeLink() writes them to a link and ExpectTask() compares
// them with what was published. The title stands apart, since it travels through the link's
// property store and needs a commit, while the other fields have setters on IShellLinkW.
struct LinkFields {
  std::wstring path;
  std::wstring arguments;
  std::wstring icon_path;
  int icon_index;
  std::wstring description;
  std::wstring title;
};

// Every field is filled and the icon index is not 0, so a field lost or swapped on the way to the
// published list shows up in ExpectTask().
const LinkFields kConnect{L"C:\\App\\Mirovel.V2.exe",
                          L"--taskdeck=connect",
                          L"C:\\App\\icons.dll",
                          3,
                          L"Connect to the fastest server",
                          L"Connect"};
// The counterpart to kConnect: icon path, description and title are empty and the icon index is 0.
// Its title is still set as a string, so the published type must be VT_LPWSTR with no characters,
// which differs from a title that was not committed.
const LinkFields kQuit{L"C:\\App\\tools\\task_relay.exe", L"--taskdeck=quit", L"", 0, L"", L""};

// Sets every field of a new link; the title is committed unless told not to.
ScopedComPtr<IShellLinkW> MakeLink(const LinkFields& fields, bool commit_title = true) {
  ScopedComPtr<IShellLinkW> link = Create<IShellLinkW>(CLSID_ShellLink, IID_IShellLinkW);
  // The empty pointer goes back to the caller, and tests that need the link assert on it.
  if (!link) return link;
  link->SetPath(fields.path.c_str());
  link->SetArguments(fields.arguments.c_str());
  link->SetIconLocation(fields.icon_path.c_str(), fields.icon_index);
  link->SetDescription(fields.description.c_str());
  ScopedComPtr<IPropertyStore> store;
  // IShellLinkW has no setter for a title. The property store is a second interface of the same
  // object, so what is set here belongs to `link` and outlasts `store`.
  EXPECT_EQ(link->QueryInterface(IID_IPropertyStore, store.receive_void()), S_OK);
  PROPVARIANT title;
  title.vt = VT_LPWSTR;
  // The variant borrows the string's own buffer, and SetValue takes it by const reference, hence
  // the cast. It must not be passed to PropVariantClear: that would hand memory owned by a
  // std::wstring to CoTaskMemFree. The store keeps its own copy, so `fields` may go away
  // afterwards.
  title.pwszVal = const_cast<wchar_t*>(fields.title.c_str());
  EXPECT_EQ(store->SetValue(PKEY_Title, title), S_OK);
  // Without the commit the value sits in the store but is not part of what a list publishes, which
  // the tests with commit_titles false rely on.
  if (commit_title) {
    EXPECT_EQ(store->Commit(), S_OK);
  }
  return link;
}

// Builds a collection, fills it in the order of `links` and returns its IObjectArray face. The
// caller's pointer is then what keeps the object alive, as `collection` drops its own reference on
// return. An empty result means the collection could not be created.
ScopedComPtr<IObjectArray> MakeArray(const std::vector<LinkFields>& links,
                                     bool commit_titles = true) {
  auto collection =
      Create<IObjectCollection>(CLSID_EnumerableObjectCollection, IID_IObjectCollection);
  ScopedComPtr<IObjectArray> array;
  if (!collection) return array;
  for (const LinkFields& fields : links) {
    ScopedComPtr<IShellLinkW> link = MakeLink(fields, commit_titles);
    // The collection takes its own reference. The local `link` lets go at the end of each turn, so
    // afterwards the links live through the collection alone.
    EXPECT_EQ(collection->AddObject(link.get()), S_OK);
  }
  EXPECT_EQ(collection->QueryInterface(IID_IObjectArray, array.receive_void()), S_OK);
  return array;
}

// One whole publication, as a client makes it.
HRESULT Publish(const std::vector<LinkFields>& links, bool commit_titles = true) {
  // Runs the sequence the list demands: BeginList, AddUserTasks, CommitList. The first failing
  // code is returned unchanged, which lets a test tell an injected fault from the list's own
  // refusals. Every object made here is released on each way out, so a failed publication leaves
  // no live objects in the counts.
  auto list = Create<ICustomDestinationList>(CLSID_DestinationList, IID_ICustomDestinationList);
  if (!list) return E_FAIL;
  UINT slots = 0;
  ScopedComPtr<IObjectArray> removed;
  HRESULT result = list->BeginList(&slots, IID_IObjectArray, removed.receive_void());
  // No transaction was opened, so there is nothing to abort; AbortList would answer E_UNEXPECTED
  // here.
  if (FAILED(result)) return result;
  ScopedComPtr<IObjectArray> array = MakeArray(links, commit_titles);
  result = list->AddUserTasks(array.get());
  if (FAILED(result)) {
    // Closes the transaction that BeginList opened. The code from AbortList is dropped on purpose
    // of the return value: the caller gets the reason AddUserTasks failed.
    list->AbortList();
    return result;
  }
  return list->CommitList();
}

// A missing list and a list without tasks both come back empty. Tests that must tell the two apart
// call ReadPublishedList themselves and look at its answer. Callers check the size before they
// index.
std::vector<PublishedTask> OwnTasks() {
  PublishedList list;
  if (!jumplist_shell::ReadPublishedList(OwnAppId(), &list)) return {};
  return list.tasks;
}

// Expects a committed title. For kQuit this means VT_LPWSTR with an empty string; a link whose
// title was not committed has VT_EMPTY and would fail here.
void ExpectTask(const PublishedTask& task, const LinkFields& fields) {
  EXPECT_EQ(task.path, fields.path);
  EXPECT_EQ(task.arguments, fields.arguments);
  EXPECT_EQ(task.icon_path, fields.icon_path);
  EXPECT_EQ(task.icon_index, fields.icon_index);
  EXPECT_EQ(task.description, fields.description);
  EXPECT_EQ(task.title_type, VT_LPWSTR);
  EXPECT_EQ(task.title, fields.title);
}

// On failure gtest prints the description, so the log names the object class and the number of
// faults, in the form of the ShellLink texts expected further down.
void ExpectNoClientFaults() { EXPECT_EQ(jumplist_shell::DescribeClientFaults(), L""); }

// Runs jumplist_tool.exe (beside this test) and returns its standard output.
std::string RunTool(const wchar_t* command) {
  std::wstring exe = ExecutablePath();
  // Keeps everything up to and including the last backslash, then appends the tool's name:
  // C:\out\test.exe becomes C:\out\jumplist_tool.exe.
  exe = exe.substr(0, exe.find_last_of(L'\\') + 1) + L"jumplist_tool.exe";
  // The TRUE makes both pipe handles inheritable, which the child needs for the write end it gets
  // as standard output and standard error.
  SECURITY_ATTRIBUTES inherit{sizeof(inherit), nullptr, TRUE};
  ScopedHandle read_end, write_end;
  if (!CreatePipe(read_end.receive(), write_end.receive(), &inherit, 0)) return "";
  // The child is created with handle inheritance on, so the read end is taken out of what it
  // inherits. It stays with this process alone.
  SetHandleInformation(read_end.get(), HANDLE_FLAG_INHERIT, 0);
  STARTUPINFOW startup{};
  startup.cb = sizeof(startup);
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdOutput = write_end.get();
  startup.hStdError = write_end.get();
  startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
  // The quotes keep a path with spaces together as the first argument. The string is a named
  // variable because CreateProcessW may write to the command line, so it needs a mutable buffer.
  std::wstring command_line = L"\"" + exe + L"\" " + command;
  PROCESS_INFORMATION process{};
  if (!CreateProcessW(exe.c_str(), command_line.data(), nullptr, nullptr, TRUE, CREATE_NO_WINDOW,
                      nullptr, nullptr, &startup, &process)) {
    return "";
  }
  ScopedHandle process_handle(process.hProcess), thread_handle(process.hThread);
  // Must come before the read loop. While this process holds a write end the pipe does not reach
  // its end, and ReadFile would wait on after the child had exited.
  write_end.reset();
  std::string output;
  char chunk[4096];
  DWORD got = 0;
  // Drains the pipe before waiting for the process. In the other order a child that filled the
  // pipe would block on its write while this side waited for its exit. The loop ends when the
  // child's write ends close and ReadFile fails.
  while (ReadFile(read_end.get(), chunk, sizeof(chunk), &got, nullptr) && got > 0) {
    output.append(chunk, got);
  }
  // The output is complete by now, so this merely gives the process up to ten seconds to finish.
  // Its exit code is not looked at; callers judge by the text.
  WaitForSingleObject(process_handle.get(), 10000);
  return output;
}

// A thread in an apartment of its choosing (or in none) that runs what it is
// given, one task at a time; its apartment ends when End() or destruction
// lets the thread CoUninitialize and leave. Results come back through the
// tasks' captures: assertions stay on the test's own thread.
class ApartmentThread {
 public:
  // Marks a thread that makes no CoInitializeEx call. All bits are set, which keeps it apart from
  // the COINIT values the tests pass.
  static constexpr DWORD kNoCom = ~DWORD{0};

  // Returns as soon as the thread exists, possibly before its apartment does. Loop() enters the
  // apartment before it takes a task, so the first Run() to return proves the attempt was made.
  explicit ApartmentThread(DWORD apartment) : thread_(&ApartmentThread::Loop, this, apartment) {}
  ~ApartmentThread() { End(); }
  ApartmentThread(const ApartmentThread&) = delete;
  ApartmentThread& operator=(const ApartmentThread&) = delete;

  // Passing a pointer to the caller's function is enough, even for a temporary, because Post()
  // does not return until the thread has finished with it. The calling thread blocks without
  // answering COM calls, so a task must not call into an object that lives in the caller's
  // single-threaded apartment.
  void Run(const std::function<void()>& task) { Post(&task); }
  // May be called more than once: after the join the thread is no longer joinable, so the
  // destructor's call does nothing. When it returns, the thread has left its apartment and gone.
  void End() {
    if (!thread_.joinable()) return;
    Post(nullptr);
    thread_.join();
  }

 private:
  // Hands over one task and waits for its completion. `pending_` carries both signals: true means
  // work for the thread, false means done. Both sides wait on the same condition variable, each
  // with its own predicate. A null task asks the thread to leave.
  void Post(const std::function<void()>* task) {
    std::unique_lock<std::mutex> lock(mutex_);
    task_ = task;
    pending_ = true;
    changed_.notify_all();
    changed_.wait(lock, [this] { return !pending_; });
  }

  void Loop(DWORD apartment) {
    // The E_FAIL for kNoCom makes SUCCEEDED(com) false below, so CoUninitialize is called exactly
    // when CoInitializeEx succeeded and the two stay balanced.
    const HRESULT com = apartment == kNoCom ? E_FAIL : CoInitializeEx(nullptr, apartment);
    for (;;) {
      std::unique_lock<std::mutex> lock(mutex_);
      changed_.wait(lock, [this] { return pending_; });
      const std::function<void()>* task = task_;
      // The task runs without the mutex. The poster stays blocked all the same, because `pending_`
      // is still true.
      lock.unlock();
      if (task != nullptr) {
        (*task)();
      } else if (SUCCEEDED(com)) {
        // Runs on the thread that initialized COM, and before `pending_` is cleared. By the time
        // End() gets its answer this thread has left the apartment.
        CoUninitialize();
      }
      lock.lock();
      pending_ = false;
      changed_.notify_all();
      // Leaves after the poster has been answered. The lock's destructor frees the mutex, which
      // lets Post() wake up and End() go on to the join.
      if (task == nullptr) return;
    }
  }

  std::mutex mutex_;
  std::condition_variable changed_;
  // Null both at the start and when the thread is asked to end, so it says nothing by itself;
  // `pending_` tells whether it counts. Both are guarded by `mutex_`.
  const std::function<void()>* task_ = nullptr;
  bool pending_ = false;
  std::thread thread_;  // last: it starts once the members above exist
};

// The result of one call made on a new thread of the given apartment.
HRESULT CallFrom(DWORD apartment, const std::function<HRESULT()>& call) {
  // A fresh thread for each call, and its destructor ends the apartment before CallFrom() returns
  // to its caller. For COINIT_MULTITHREADED this joins the process's one multithreaded apartment,
  // which survives if another thread is still in it.
  ApartmentThread thread(apartment);
  HRESULT result = E_FAIL;
  thread.Run([&] { result = call(); });
  return result;
}

// Makes a string variant whose text is a CoTaskMem block, so the caller frees it with
// PropVariantClear. On E_OUTOFMEMORY `value` has not been touched and must not be cleared.
HRESULT AdoptedString(const wchar_t* text, PROPVARIANT* value) {
  // Counts the terminator too: L"Quit" is 4 characters plus 1, at 2 bytes each, so 10 bytes.
  const size_t bytes = (wcslen(text) + 1) * sizeof(wchar_t);
  auto* copy = static_cast<wchar_t*>(CoTaskMemAlloc(bytes));
  if (copy == nullptr) return E_OUTOFMEMORY;
  memcpy(copy, text, bytes);
  PropVariantInit(value);
  value->vt = VT_LPWSTR;
  value->pwszVal = copy;
  return S_OK;
}

// Gives each test a clean start: neither of the two lists present, no faults set, all counts
// reset, and this thread in a single-threaded apartment. The exact counts in the tests depend on
// it. `restorer_` is the first member, so it exists before SetUp() deletes anything and is
// destroyed last, after `com_`.
class JumplistShellTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // A fatal failure in SetUp() makes gtest skip the test body, so no test runs without COM.
    ASSERT_TRUE(SUCCEEDED(com_.result()));
    jumplist_shell::DeletePublishedList(OwnAppId());
    jumplist_shell::DeletePublishedList(kOtherApp);
    jumplist_shell::ClearFaults();
    jumplist_shell::ResetObjectCounts();
  }
  void TearDown() override {
    // Tests that misuse on purpose have checked and reset their counts.
    ExpectNoClientFaults();
    // A fault left set would hit the next publication made in this process, so it does not outlive
    // the test.
    jumplist_shell::ClearFaults();
    jumplist_shell::ResetObjectCounts();
  }

  // Every list, other programs' included, is put back as it was.
  jumplist_shell::PublishedListsRestorer restorer_;
  ScopedComInitialization com_{COINIT_APARTMENTTHREADED};
};

TEST_F(JumplistShellTest, CommittedTasksAreReadableHereAndFromAnotherProcess) {
  ASSERT_EQ(Publish({kConnect, kQuit}), S_OK);

  std::vector<PublishedTask> tasks = OwnTasks();
  ASSERT_EQ(tasks.size(), 2u);
  ExpectTask(tasks[0], kConnect);
  ExpectTask(tasks[1], kQuit);
  ExpectNoClientFaults();

  // The tool is a process of its own, so it can list these tasks only if the commit stored them
  // outside this process's memory.
  std::string listed = RunTool(L"list");
  EXPECT_NE(listed.find("\"arguments\":\"--taskdeck=connect\""), std::string::npos) << listed;
  EXPECT_NE(listed.find("\"title\":\"Connect\""), std::string::npos) << listed;
  // The tasks must come out in the order in which they were added.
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
    // On the second turn nothing is called. The list is released at the end of the loop body with
    // its transaction still open, and that must discard kQuit just as AbortList does.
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
  // A null id means the application's own list, here the one Publish() wrote.
  EXPECT_EQ(list->DeleteList(nullptr), S_OK);
  PublishedList gone;
  // Asks ReadPublishedList rather than OwnTasks(), since false means that no list exists, whereas
  // an empty vector could also be a list without tasks.
  EXPECT_FALSE(jumplist_shell::ReadPublishedList(OwnAppId(), &gone));
  EXPECT_EQ(list->DeleteList(nullptr), S_OK) << "deleting no list is no failure";
}

TEST_F(JumplistShellTest, ListsAreKeptPerApplicationId) {
  ASSERT_EQ(Publish({kConnect}), S_OK);
  {
    auto list = Create<ICustomDestinationList>(CLSID_DestinationList, IID_ICustomDestinationList);
    ASSERT_TRUE(list);
    // Must precede BeginList; once a transaction is open SetAppID answers E_UNEXPECTED.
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
  // The list was looked up in lower case, yet it reports the id in the spelling it was published
  // under.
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
  // SetValue succeeded but was not followed by Commit, so the published title has no type at all.
  // The description below did arrive: it was set through IShellLinkW, which needs no commit.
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
  // COM requires every interface of an object to give the same pointer for IUnknown. Equal
  // pointers here show that link and store are one object with one reference count.
  EXPECT_EQ(from_link.get(), from_store.get());
  ScopedComPtr<IShellLinkW> back;
  EXPECT_EQ(store->QueryInterface(IID_IShellLinkW, back.receive_void()), S_OK);

  DWORD count = 0;
  EXPECT_EQ(store->GetCount(&count), S_OK);
  // Only the title counts as a property. The path, arguments, icon and description that MakeLink()
  // also set do not appear in the store.
  EXPECT_EQ(count, 1u);
  PROPVARIANT title;
  PropVariantInit(&title);
  ASSERT_EQ(store->GetValue(PKEY_Title, &title), S_OK);
  ASSERT_EQ(title.vt, VT_LPWSTR);
  EXPECT_STREQ(title.pwszVal, L"Connect");
  PropVariantClear(&title);

  // Room for 7 characters and the terminator, so "--taskdeck=connect" is cut to "--taskd". The
  // call still answers S_OK and does not report the cut.
  wchar_t cut[8];
  EXPECT_EQ(link->GetArguments(cut, ARRAYSIZE(cut)), S_OK);
  EXPECT_STREQ(cut, L"--taskd") << "a short buffer gets the text cut and terminated";
}

TEST_F(JumplistShellTest, CallsOutOfOrderAreRefused) {
  auto list = Create<ICustomDestinationList>(CLSID_DestinationList, IID_ICustomDestinationList);
  ASSERT_TRUE(list);
  ScopedComPtr<IObjectArray> array = MakeArray({kConnect});
  // No BeginList yet, so the three calls that need an open transaction are all refused.
  EXPECT_EQ(list->AddUserTasks(array.get()), E_UNEXPECTED);
  EXPECT_EQ(list->CommitList(), E_UNEXPECTED);
  EXPECT_EQ(list->AbortList(), E_UNEXPECTED);

  UINT slots = 0;
  ScopedComPtr<IObjectArray> removed;
  // Neither refused BeginList opens a transaction; if one did, the proper call two lines on would
  // answer E_UNEXPECTED instead of S_OK.
  EXPECT_EQ(list->BeginList(nullptr, IID_IObjectArray, removed.receive_void()), E_POINTER);
  EXPECT_EQ(list->BeginList(&slots, IID_IShellLinkW, removed.receive_void()), E_NOINTERFACE);
  ASSERT_EQ(list->BeginList(&slots, IID_IObjectArray, removed.receive_void()), S_OK);
  EXPECT_GT(slots, 0u);
  // Starts at 1 so that the 0 expected below must have been written by GetCount.
  UINT removed_count = 1;
  EXPECT_EQ(removed->GetCount(&removed_count), S_OK);
  EXPECT_EQ(removed_count, 0u);
  ScopedComPtr<IObjectArray> again;
  // The open transaction refuses a second BeginList and a change of id. None of the refusals here
  // closes it: CommitList still succeeds at the end of the test.
  EXPECT_EQ(list->BeginList(&slots, IID_IObjectArray, again.receive_void()), E_UNEXPECTED);
  EXPECT_EQ(list->SetAppID(L"Other.App"), E_UNEXPECTED);
  EXPECT_EQ(list->AddUserTasks(nullptr), E_INVALIDARG);

  // An element that is not a link spoils the whole call, not half of it.
  auto mixed = Create<IObjectCollection>(CLSID_EnumerableObjectCollection, IID_IObjectCollection);
  ASSERT_TRUE(mixed);
  ScopedComPtr<IShellLinkW> link = MakeLink(kQuit);
  mixed->AddObject(link.get());
  // The array object itself serves as the element that is not a link. It comes after a valid link,
  // so a list that took tasks one by one would already have accepted kQuit.
  mixed->AddObject(array.get());
  ScopedComPtr<IObjectArray> mixed_array;
  ASSERT_EQ(mixed->QueryInterface(IID_IObjectArray, mixed_array.receive_void()), S_OK);
  EXPECT_EQ(list->AddUserTasks(mixed_array.get()), E_INVALIDARG);
  EXPECT_EQ(list->CommitList(), S_OK);
  // The commit published a list without tasks, which shows that kQuit from the refused call was
  // not kept.
  EXPECT_TRUE(OwnTasks().empty());
}

// Each row: the method, and one call of it that otherwise succeeds.
struct FaultCase {
  Method method;
  std::function<HRESULT()> call;
};

TEST_F(JumplistShellTest, InjectedFaultHitsOnlyTheNthCall) {
  auto list = Create<ICustomDestinationList>(CLSID_DestinationList, IID_ICustomDestinationList);
  // SetAppID gets a list of its own, so the DeleteList(nullptr) case runs on a list for which no
  // id was set.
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

  // The new object is released as the lambda returns, so repeated calls pile up nothing. An
  // IUnknown pointer can hold any interface asked for, as every COM interface derives from it and
  // only Release is used.
  auto create = [](REFCLSID clsid, REFIID iid) {
    ScopedComPtr<IUnknown> object;
    return CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, iid, object.receive_void());
  };
  auto query = [](IUnknown* object, REFIID iid) {
    ScopedComPtr<IUnknown> result;
    return object->QueryInterface(iid, result.receive_void());
  };
  // Each call can be repeated with the same outcome, which the S_OK, fault, S_OK pattern below
  // needs. The transaction calls do not fit: a second BeginList is refused by itself. They have
  // the next test.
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
    // Asks for the second call to fail. Call 1 gives S_OK with the fault not yet fired, call 2
    // gives the injected code, call 3 gives S_OK again. `calls_seen` must then be 3, so it counts
    // from here: the link MakeLink() created earlier is not included for kCreateShellLink.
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
    // Each method fails at a different stage of Publish(): before the transaction opens, inside it
    // with an abort, or at its end. In all three the injected code comes back and kConnect stays
    // published.
    EXPECT_EQ(Publish({kQuit}), kInjected);
    std::vector<PublishedTask> tasks = OwnTasks();
    ASSERT_EQ(tasks.size(), 1u);
    ExpectTask(tasks[0], kConnect);
  }
  // The failure paths in Publish() must have released everything too, or live objects would be
  // described here.
  ExpectNoClientFaults();
}

TEST_F(JumplistShellTest, AccountingSeesLeaksAndOverReleases) {
  // The array of removed destinations is the client's to release too.
  auto list = Create<ICustomDestinationList>(CLSID_DestinationList, IID_ICustomDestinationList);
  ASSERT_TRUE(list);
  UINT slots = 0;
  // A plain pointer, so that the test decides when the reference is dropped.
  IObjectArray* removed = nullptr;
  ASSERT_EQ(list->BeginList(&slots, IID_IObjectArray, reinterpret_cast<void**>(&removed)), S_OK);
  EXPECT_EQ(list->AbortList(), S_OK);
  list.reset();
  // The list is gone but its array of removed destinations remains, because the client holds a
  // reference to it. It is counted in the object collection class.
  EXPECT_EQ(jumplist_shell::ReadObjectCounts(ObjectClass::kObjectCollection).live, 1);
  removed->Release();
  EXPECT_EQ(jumplist_shell::ReadObjectCounts(ObjectClass::kObjectCollection).live, 0);

  ScopedComPtr<IShellLinkW> link = MakeLink(kQuit);
  ASSERT_TRUE(link);
  IShellLinkW* raw = link.get();
  link.reset();
  // `link` held the last reference, so this Release is one too many. It is counted and does not
  // take the live count below 0.
  raw->Release();
  jumplist_shell::ObjectCounts links = jumplist_shell::ReadObjectCounts(ObjectClass::kShellLink);
  EXPECT_EQ(links.created, 1);
  EXPECT_EQ(links.live, 0);
  EXPECT_EQ(links.over_released, 1);
  EXPECT_EQ(jumplist_shell::DescribeClientFaults(),
            L"ShellLink: 1 AddRef or Release after the last Release");
  // The fault was made on purpose and has been checked; without the reset TearDown() would report
  // it.
  jumplist_shell::ResetObjectCounts();
}

TEST_F(JumplistShellTest, OnlyTheLatestReleasedObjectsAreKept) {
  // A client that publishes all its life makes objects without end; the
  // stand-in keeps the husks of the latest ones only.
  const int publications = 3 * jumplist_shell::kReleasedObjectsKept;
  // Each turn creates two links besides the list and the collections, so far more objects are
  // released than may be kept. All those references are given back, hence the live counts of 0
  // below.
  for (int i = 0; i < publications; ++i) ASSERT_EQ(Publish({kConnect, kQuit}), S_OK) << i;
  LONG kept = 0;
  for (ObjectClass object_class : jumplist_shell::kAllObjectClasses) {
    const ObjectCounts counts = jumplist_shell::ReadObjectCounts(object_class);
    EXPECT_EQ(counts.live, 0) << jumplist_shell::ObjectClassName(object_class);
    // Summed over all classes, since the limit applies to the released objects of every class
    // together.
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

TEST_F(JumplistShellTest, TaskLinkWithoutPathIsRefusedAndTheListStays) {
  ASSERT_EQ(Publish({kConnect}), S_OK);
  LinkFields empty_path = kQuit;
  empty_path.path = L"";
  // The valid kQuit comes first, and the link with the empty path spoils the whole array.
  // Publish() passes on the refusal from AddUserTasks after aborting.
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
  // S_OK shows that the refused AddUserTasks left the transaction open.
  EXPECT_EQ(list->AbortList(), S_OK);

  std::vector<PublishedTask> tasks = OwnTasks();
  ASSERT_EQ(tasks.size(), 1u);
  ExpectTask(tasks[0], kConnect);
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
  // `link` and `store` are two interfaces of one object, each holding a reference, so that object
  // ends with the second of the two Releases. The list and the collection end with one each.
  for (IUnknown* object : std::vector<IUnknown*>{list, collection, link, store}) object->Release();

  UINT count = 0;
  wchar_t text[32] = L"";
  int index = 0;
  PROPVARIANT value;
  // Starts as VT_EMPTY, and the refused GetValue below must leave it so.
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
  // Indexed by the numeric value of ObjectClass and filled as the cases run. The table ends at 3
  // for the destination list, 2 for the collection and 4 for the link. The two IPropertyStore
  // calls count for the link, since the store is the same object.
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
    // The refused QueryInterface must not bring an object back to life.
    EXPECT_EQ(counts.live, 0) << jumplist_shell::ObjectClassName(object_class);
  }
  std::vector<PublishedTask> tasks = OwnTasks();
  ASSERT_EQ(tasks.size(), 1u) << "the released list's DeleteList deleted nothing";
  ExpectTask(tasks[0], kConnect);
  jumplist_shell::ResetObjectCounts();
}

TEST_F(JumplistShellTest, CallsFromAnotherApartmentAreRefusedAndCounted) {
  // This thread's apartment owns these.
  auto list = Create<ICustomDestinationList>(CLSID_DestinationList, IID_ICustomDestinationList);
  auto collection =
      Create<IObjectCollection>(CLSID_EnumerableObjectCollection, IID_IObjectCollection);
  ScopedComPtr<IShellLinkW> sta_link = MakeLink(kConnect);
  ASSERT_TRUE(list && collection && sta_link);
  // A link made in the multithreaded apartment, which lasts while `mta` runs.
  ApartmentThread mta(COINIT_MULTITHREADED);
  // A plain pointer, because the reference has to be given back inside the multithreaded
  // apartment. A smart pointer's destructor would call Release from this thread.
  IShellLinkW* mta_link = nullptr;
  mta.Run([&] {
    CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkW,
                     reinterpret_cast<void**>(&mta_link));
    if (mta_link != nullptr) mta_link->SetArguments(L"--taskdeck=mta");
  });
  ASSERT_NE(mta_link, nullptr);

  wchar_t arguments[64] = L"";
  // Returns a call bound to one link; all such calls write to the same `arguments` buffer. A
  // refused call leaves it alone, so the text checked after the loop comes from the calls on the
  // multithreaded apartment's link that succeeded.
  const auto arguments_of = [&arguments](IShellLinkW* link) {
    return [&arguments, link] { return link->GetArguments(arguments, ARRAYSIZE(arguments)); };
  };
  UINT count = 0;
  struct Case {
    const char* name;
    DWORD caller;
    std::function<HRESULT()> call;
    HRESULT expected;
  };
  const Case cases[] = {
      {"destination list from the MTA", COINIT_MULTITHREADED, [&] { return list->AbortList(); },
       RPC_E_WRONG_THREAD},
      {"collection from another STA", COINIT_APARTMENTTHREADED,
       [&] { return collection->GetCount(&count); }, RPC_E_WRONG_THREAD},
      {"this STA's link from the MTA", COINIT_MULTITHREADED, arguments_of(sta_link.get()),
       RPC_E_WRONG_THREAD},
      {"the MTA's link from another STA", COINIT_APARTMENTTHREADED, arguments_of(mta_link),
       RPC_E_WRONG_THREAD},
      {"the MTA's link from another thread of the MTA", COINIT_MULTITHREADED,
       arguments_of(mta_link), S_OK},
      {"the MTA's link from a thread without COM (in the MTA implicitly)", ApartmentThread::kNoCom,
       arguments_of(mta_link), S_OK},
  };
  for (const Case& test_case : cases) {
    // Each caller gets a new thread that ends again. `mta` is still running, so the multithreaded
    // apartment outlasts those callers and its link stays usable.
    EXPECT_EQ(CallFrom(test_case.caller, test_case.call), test_case.expected) << test_case.name;
  }
  EXPECT_STREQ(arguments, L"--taskdeck=mta");

  // A refused call changed nothing: each object still answers at home.
  EXPECT_EQ(list->AbortList(), E_UNEXPECTED);
  EXPECT_EQ(arguments_of(sta_link.get())(), S_OK);
  EXPECT_STREQ(arguments, L"--taskdeck=connect");
  // Released where it was made; then `mta` ends and takes the multithreaded apartment with it.
  mta.Run([&] { mta_link->Release(); });
  mta.End();
  // With no multithreaded apartment left, a thread without COM is in none.
  EXPECT_EQ(CallFrom(ApartmentThread::kNoCom, [&] { return list->AbortList(); }),
            CO_E_NOTINITIALIZED);

  // Released on the thread that owns them, so these Releases add nothing to the counts below.
  list.reset();
  collection.reset();
  sta_link.reset();
  // The destination list was refused twice, once from the multithreaded apartment and once from
  // the thread without COM. The collection was refused once. The link class was refused twice, as
  // each of the two links was called from an apartment not its own.
  EXPECT_EQ(jumplist_shell::ReadObjectCounts(ObjectClass::kDestinationList).wrong_apartment, 2);
  EXPECT_EQ(jumplist_shell::ReadObjectCounts(ObjectClass::kObjectCollection).wrong_apartment, 1);
  EXPECT_EQ(jumplist_shell::ReadObjectCounts(ObjectClass::kShellLink).wrong_apartment, 2);
  jumplist_shell::ResetObjectCounts();
}

TEST_F(JumplistShellTest, ObjectsThatOutliveTheirApartmentAreRecorded) {
  struct Case {
    const char* name;
    DWORD apartment;
  };
  const Case cases[] = {
      {"single-threaded apartment", COINIT_APARTMENTTHREADED},
      {"multithreaded apartment", COINIT_MULTITHREADED},
  };
  for (const Case& test_case : cases) {
    SCOPED_TRACE(test_case.name);
    // Both start with values the checks do not accept, so a thread that returns early because
    // creation failed cannot pass.
    HRESULT later_call = S_OK;
    ULONG later_release = 1;
    // One thread: an apartment whose client keeps a link past its last
    // CoUninitialize, then a new apartment of the same kind on that thread.
    std::thread([&] {
      CoInitializeEx(nullptr, test_case.apartment);
      IShellLinkW* link = nullptr;
      CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkW,
                       reinterpret_cast<void**>(&link));
      CoUninitialize();
      if (link == nullptr) return;
      // Being in an apartment again, and of the same kind, does not help: the link belongs to the
      // one that ended.
      CoInitializeEx(nullptr, test_case.apartment);
      wchar_t path[16];
      later_call = link->GetPath(path, ARRAYSIZE(path), nullptr, 0);
      // Answers 0 although it releases nothing, so the return value alone does not tell that the
      // object is gone; the live count below stays at 1.
      later_release = link->Release();
      CoUninitialize();
    }).join();
    EXPECT_EQ(later_call, RPC_E_DISCONNECTED);
    EXPECT_EQ(later_release, 0u);
    const ObjectCounts links = jumplist_shell::ReadObjectCounts(ObjectClass::kShellLink);
    EXPECT_EQ(links.outlived_apartment, 1);
    EXPECT_EQ(links.used_after_apartment, 2) << "the call and the Release";
    EXPECT_EQ(links.live, 1) << "the refused Release released nothing";
    EXPECT_EQ(jumplist_shell::DescribeClientFaults(),
              L"ShellLink: 1 objects still referenced\n"
              L"ShellLink: 1 objects still referenced when their apartment ended\n"
              L"ShellLink: 2 calls after their apartment ended");
    // Inside the loop, so the second apartment kind starts from zero and can expect the same exact
    // numbers.
    jumplist_shell::ResetObjectCounts();
  }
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
  // `handed_out` counts the blocks given to callers, while `handed_out_unfreed` follows what is
  // still outstanding and returns to 0 once the value is cleared.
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
  // Passing a CoTaskMem block to SetValue counts it as taken, although the caller still owns it.
  // It stays on the unfreed count until the caller clears its variant.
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

TEST_F(JumplistShellTest, ClassesCarryTheShellsThreadingModels) {
  struct Row {
    const wchar_t* clsid;
    const wchar_t* threading_model;
  };
  const Row rows[] = {
      {L"{77F10CF0-3DB5-4966-B520-B7C54FD35ED6}", L"Apartment"},  // CLSID_DestinationList
      {L"{2D3468C1-36A7-43B6-AC24-D3F02FD9607A}", L"Apartment"},  // ..._EnumerableObjectCollection
      {L"{00021401-0000-0000-C000-000000000046}", L"Both"},       // CLSID_ShellLink
  };
  for (const Row& row : rows) {
    const std::wstring key =
        std::wstring(L"Software\\Classes\\CLSID\\") + row.clsid + L"\\InprocServer32";
    wchar_t model[32] = L"";
    DWORD size = sizeof(model);
    EXPECT_EQ(RegGetValueW(HKEY_LOCAL_MACHINE, key.c_str(), L"ThreadingModel", RRF_RT_REG_SZ,
                           nullptr, model, &size),
              ERROR_SUCCESS)
        << key;
    EXPECT_STREQ(model, row.threading_model) << key;
  }

  // So COM places them as the shell's: from the multithreaded apartment the
  // destination list is made in an apartment of COM's and reached through a
  // proxy (which answers IClientSecurity; our objects never do), while the
  // link is made right there.
  HRESULT list_is_proxy = E_FAIL;
  HRESULT deleted = E_FAIL;
  HRESULT link_is_proxy = E_FAIL;
  ApartmentThread mta(COINIT_MULTITHREADED);
  mta.Run([&] {
    auto list = Create<ICustomDestinationList>(CLSID_DestinationList, IID_ICustomDestinationList);
    if (list) {
      ScopedComPtr<IUnknown> security;
      list_is_proxy = list->QueryInterface(IID_IClientSecurity, security.receive_void());
      // No list exists under this id, and deleting none is still S_OK, so the answer shows just
      // that the call got through.
      deleted = list->DeleteList(kOtherApp.c_str());
    }
    auto link = Create<IShellLinkW>(CLSID_ShellLink, IID_IShellLinkW);
    if (link) {
      ScopedComPtr<IUnknown> security;
      link_is_proxy = link->QueryInterface(IID_IClientSecurity, security.receive_void());
    }
  });
  mta.End();
  EXPECT_EQ(list_is_proxy, S_OK);
  EXPECT_EQ(deleted, S_OK) << "a call through the proxy reaches the list in its own apartment";
  EXPECT_EQ(link_is_proxy, E_NOINTERFACE);
}

}  // namespace

namespace {

// From the multithreaded apartment the list and the collections live in
// COM's host apartment, the links where they were made: the list reads
// them through the proxies that Wine and jumplist_shell_proxies.dll
// register, with only what the links committed.
TEST_F(JumplistShellTest, ListInTheHostApartmentReadsLinksMadeInTheMultithreadedOne) {
  HRESULT committed = E_FAIL;
  HRESULT uncommitted = E_FAIL;
  std::vector<PublishedTask> after_committed;
  ApartmentThread mta(COINIT_MULTITHREADED);
  // Run() blocks this thread without answering COM calls. That works here because nothing the task
  // uses lives in this thread's apartment.
  mta.Run([&] {
    committed = Publish({kConnect, kQuit});
    // Copied between the two publications, since the second one replaces the list.
    after_committed = OwnTasks();
    uncommitted = Publish({kConnect}, /*commit_titles=*/false);
  });
  mta.End();
  ASSERT_EQ(committed, S_OK);
  ASSERT_EQ(after_committed.size(), 2u);
  ExpectTask(after_committed[0], kConnect);
  ExpectTask(after_committed[1], kQuit);
  ASSERT_EQ(uncommitted, S_OK);
  const std::vector<PublishedTask> tasks = OwnTasks();
  ASSERT_EQ(tasks.size(), 1u);
  EXPECT_EQ(tasks[0].title_type, VT_EMPTY);
  EXPECT_EQ(tasks[0].arguments, kConnect.arguments);
}

// What a thread of the multithreaded apartment sees of a link and a
// collection of this (single-threaded) apartment, all through proxies.
struct AcrossApartments {
  // Every field starts with a value its check does not accept, such as S_OK for `unsupported_set`
  // and 1 for `count_after_clear`. A step of UseAcross() that was not reached therefore fails its
  // check.
  HRESULT unmarshalled = E_FAIL;
  HRESULT store_is_proxy = E_FAIL;
  HRESULT title_read = E_FAIL;
  VARTYPE title_type = VT_ILLEGAL;
  std::wstring title;
  HRESULT title_set = E_FAIL;
  HRESULT number_read = E_FAIL;
  VARTYPE number_type = VT_ILLEGAL;
  ULONG number = 0;
  HRESULT flag_read = E_FAIL;
  VARIANT_BOOL flag = VARIANT_FALSE;
  HRESULT unsupported_set = S_OK;
  DWORD property_count = 0;
  HRESULT committed = E_FAIL;
  UINT count = 0;
  HRESULT link_read = E_FAIL;
  std::wstring arguments;
  UINT count_after_adding = 0;
  UINT count_after_clear = 1;
};

// Shares its format id with kFlagKey and differs in the property number, 2 against 3. The store
// must compare both parts to keep the two values apart.
constexpr PROPERTYKEY kNumberKey = {
    {0x1b3e4c55, 0x7a41, 0x4b0c, {0x9a, 0x3e, 0x51, 0x0c, 0x2d, 0x8e, 0x44, 0x90}}, 2};
constexpr PROPERTYKEY kFlagKey = {
    {0x1b3e4c55, 0x7a41, 0x4b0c, {0x9a, 0x3e, 0x51, 0x0c, 0x2d, 0x8e, 0x44, 0x90}}, 3};

void UseAcross(IStream* store_stream, IStream* collection_stream, AcrossApartments* seen) {
  ScopedComPtr<IPropertyStore> store;
  ScopedComPtr<IObjectCollection> collection;
  // Unmarshals and releases the stream in one step. Both streams are read before either result is
  // judged, so neither is left behind when the first one fails.
  HRESULT store_result =
      CoGetInterfaceAndReleaseStream(store_stream, IID_IPropertyStore, store.receive_void());
  HRESULT collection_result = CoGetInterfaceAndReleaseStream(
      collection_stream, IID_IObjectCollection, collection.receive_void());
  seen->unmarshalled = FAILED(store_result) ? store_result : collection_result;
  if (FAILED(seen->unmarshalled)) return;

  ScopedComPtr<IUnknown> security;
  seen->store_is_proxy = store->QueryInterface(IID_IClientSecurity, security.receive_void());
  PROPVARIANT value;
  seen->title_read = store->GetValue(PKEY_Title, &value);
  seen->title_type = value.vt;
  if (value.vt == VT_LPWSTR && value.pwszVal != nullptr) seen->title = value.pwszVal;
  PropVariantClear(&value);

  PROPVARIANT text;
  // The value is cleared here straight after the call; the text must already have been copied for
  // the other apartment to keep it.
  if (SUCCEEDED(AdoptedString(L"Across", &text))) {
    seen->title_set = store->SetValue(PKEY_Title, text);
    PropVariantClear(&text);
  }
  PROPVARIANT number;
  PropVariantInit(&number);
  number.vt = VT_UI4;
  // The top bit is set, so a value carried as a signed or narrower number would not come back the
  // same.
  number.ulVal = 0xdeadbeef;
  store->SetValue(kNumberKey, number);
  seen->number_read = store->GetValue(kNumberKey, &value);
  seen->number_type = value.vt;
  seen->number = value.ulVal;
  PropVariantClear(&value);
  PROPVARIANT flag;
  PropVariantInit(&flag);
  flag.vt = VT_BOOL;
  flag.boolVal = VARIANT_TRUE;
  store->SetValue(kFlagKey, flag);
  seen->flag_read = store->GetValue(kFlagKey, &value);
  seen->flag = value.vt == VT_BOOL ? value.boolVal : VARIANT_FALSE;
  PropVariantClear(&value);
  // A type without a wire form fails the call; nothing reaches the store.
  CLSID id = CLSID_ShellLink;
  PROPVARIANT unsupported;
  PropVariantInit(&unsupported);
  unsupported.vt = VT_CLSID;
  // Points at a local variable, not at a CoTaskMem block, so this variant must not be cleared.
  unsupported.puuid = &id;
  // Aimed at the title on purpose: had the value reached the store, it would have replaced
  // "Across", which the test reads back at the end.
  seen->unsupported_set = store->SetValue(PKEY_Title, unsupported);
  store->GetCount(&seen->property_count);
  seen->committed = store->Commit();

  collection->GetCount(&seen->count);
  ScopedComPtr<IShellLinkW> link;
  seen->link_read = collection->GetAt(0, IID_IShellLinkW, link.receive_void());
  if (SUCCEEDED(seen->link_read)) {
    wchar_t arguments[64] = L"";
    seen->link_read = link->GetArguments(arguments, ARRAYSIZE(arguments));
    seen->arguments = arguments;
  }
  ScopedComPtr<IObjectArray> array;
  if (SUCCEEDED(collection->QueryInterface(IID_IObjectArray, array.receive_void()))) {
    // The array is the collection itself under its other interface, so its one link is added a
    // second time and the count goes from 1 to 2. The link made below in this apartment brings it
    // to 3.
    collection->AddFromArray(array.get());
  }
  ScopedComPtr<IShellLinkW> made_here = MakeLink(kQuit);
  collection->AddObject(made_here.get());
  collection->GetCount(&seen->count_after_adding);
  collection->RemoveObjectAt(0);
  collection->Clear();
  collection->GetCount(&seen->count_after_clear);
}

TEST_F(JumplistShellTest, ProxiesCarryTheShellInterfacesBetweenApartments) {
  ScopedComPtr<IShellLinkW> link = MakeLink(kConnect);
  ASSERT_TRUE(link);
  ScopedComPtr<IPropertyStore> store;
  ASSERT_EQ(link->QueryInterface(IID_IPropertyStore, store.receive_void()), S_OK);
  auto collection =
      Create<IObjectCollection>(CLSID_EnumerableObjectCollection, IID_IObjectCollection);
  ASSERT_TRUE(collection);
  ASSERT_EQ(collection->AddObject(link.get()), S_OK);

  IStream* store_stream = nullptr;
  IStream* collection_stream = nullptr;
  // Has to be called on the thread that owns the interface. The stream may then be passed to the
  // other thread, which turns it into a pointer for its own apartment.
  ASSERT_EQ(CoMarshalInterThreadInterfaceInStream(IID_IPropertyStore, store.get(), &store_stream),
            S_OK);
  ASSERT_EQ(CoMarshalInterThreadInterfaceInStream(IID_IObjectCollection, collection.get(),
                                                  &collection_stream),
            S_OK);
  AcrossApartments seen;
  ScopedHandle done(CreateEventW(nullptr, TRUE, FALSE, nullptr));
  ASSERT_TRUE(done.get() != nullptr);
  // A bare thread instead of ApartmentThread, whose Run() would block this thread while the worker
  // calls into objects that live here.
  std::thread worker([&] {
    if (SUCCEEDED(CoInitializeEx(nullptr, COINIT_MULTITHREADED))) {
      UseAcross(store_stream, collection_stream, &seen);
      CoUninitialize();
    }
    // Set even if COM could not be initialized, so the wait below ends at once and the untouched
    // fields of `seen` report the failure.
    SetEvent(done.get());
  });
  // This apartment answers the worker's calls while it waits.
  HANDLE handles[] = {done.get()};
  DWORD index = 0;
  // In a single-threaded apartment this wait dispatches incoming COM calls, and each proxy call of
  // the worker depends on that. Joining the thread first would leave both sides waiting for each
  // other.
  const HRESULT waited = CoWaitForMultipleHandles(0, 30000, 1, handles, &index);
  worker.join();
  ASSERT_EQ(waited, S_OK);

  ASSERT_EQ(seen.unmarshalled, S_OK);
  EXPECT_EQ(seen.store_is_proxy, S_OK);
  EXPECT_EQ(seen.title_read, S_OK);
  EXPECT_EQ(seen.title_type, VT_LPWSTR);
  EXPECT_EQ(seen.title, kConnect.title);
  EXPECT_EQ(seen.title_set, S_OK);
  EXPECT_EQ(seen.number_read, S_OK);
  EXPECT_EQ(seen.number_type, VT_UI4);
  EXPECT_EQ(seen.number, 0xdeadbeefu);
  EXPECT_EQ(seen.flag_read, S_OK);
  EXPECT_EQ(seen.flag, VARIANT_TRUE);
  EXPECT_EQ(seen.unsupported_set, DISP_E_BADVARTYPE);
  // The title, the number and the flag. The refused value added nothing, and setting the title
  // again replaced it.
  EXPECT_EQ(seen.property_count, 3u);
  EXPECT_EQ(seen.committed, S_OK);
  EXPECT_EQ(seen.count, 1u);
  EXPECT_EQ(seen.link_read, S_OK);
  EXPECT_EQ(seen.arguments, kConnect.arguments);
  EXPECT_EQ(seen.count_after_adding, 3u);
  EXPECT_EQ(seen.count_after_clear, 0u);

  // What crossed is the link's own now.
  PROPVARIANT title;
  // Read through the direct pointer in the owning apartment, so this is the link's own state and
  // not an answer held by a proxy.
  ASSERT_EQ(store->GetValue(PKEY_Title, &title), S_OK);
  ASSERT_EQ(title.vt, VT_LPWSTR);
  EXPECT_STREQ(title.pwszVal, L"Across");
  PropVariantClear(&title);
}

}  // namespace
