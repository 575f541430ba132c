// The stand-in shell across COM apartments: the threading models it
// registers, the refusal of calls from another apartment and of objects that
// outlived theirs, and the proxies that carry its interfaces between
// apartments.
#include <windows.h>
#include <objbase.h>
#include <propkey.h>
#include <shobjidl.h>

#include <gtest/gtest.h>
#include <jumplist_shell/records.h>
#include <win_resources/scoped_com.h>
#include <win_resources/scoped_handles.h>

#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "shell_test_fixture.h"

namespace jumplist_shell_test {
namespace {

using jumplist_shell::ObjectClass;
using jumplist_shell::ObjectCounts;
using jumplist_shell::PublishedTask;
using win_resources::ScopedComPtr;
using win_resources::ScopedHandle;

// A thread in an apartment of its choosing (or in none) that runs what it is
// given, one task at a time; its apartment ends when End() or destruction
// lets the thread CoUninitialize and leave. Results come back through the
// tasks' captures: assertions stay on the test's own thread.
class ApartmentThread {
 public:
  static constexpr DWORD kNoCom = ~DWORD{0};

  explicit ApartmentThread(DWORD apartment) : thread_(&ApartmentThread::Loop, this, apartment) {}
  ~ApartmentThread() { End(); }
  ApartmentThread(const ApartmentThread&) = delete;
  ApartmentThread& operator=(const ApartmentThread&) = delete;

  void Run(const std::function<void()>& task) { Post(&task); }
  void End() {
    if (!thread_.joinable()) return;
    Post(nullptr);
    thread_.join();
  }

 private:
  void Post(const std::function<void()>* task) {
    std::unique_lock<std::mutex> lock(mutex_);
    task_ = task;
    pending_ = true;
    changed_.notify_all();
    changed_.wait(lock, [this] { return !pending_; });
  }

  void Loop(DWORD apartment) {
    const HRESULT com = apartment == kNoCom ? E_FAIL : CoInitializeEx(nullptr, apartment);
    for (;;) {
      std::unique_lock<std::mutex> lock(mutex_);
      changed_.wait(lock, [this] { return pending_; });
      const std::function<void()>* task = task_;
      lock.unlock();
      if (task != nullptr) {
        (*task)();
      } else if (SUCCEEDED(com)) {
        CoUninitialize();
      }
      lock.lock();
      pending_ = false;
      changed_.notify_all();
      if (task == nullptr) return;
    }
  }

  std::mutex mutex_;
  std::condition_variable changed_;
  const std::function<void()>* task_ = nullptr;
  bool pending_ = false;
  std::thread thread_;  // last: it starts once the members above exist
};

// The result of one call made on a new thread of the given apartment.
HRESULT CallFrom(DWORD apartment, const std::function<HRESULT()>& call) {
  ApartmentThread thread(apartment);
  HRESULT result = E_FAIL;
  thread.Run([&] { result = call(); });
  return result;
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
  IShellLinkW* mta_link = nullptr;
  mta.Run([&] {
    CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkW,
                     reinterpret_cast<void**>(&mta_link));
    if (mta_link != nullptr) mta_link->SetArguments(L"--taskdeck=mta");
  });
  ASSERT_NE(mta_link, nullptr);

  wchar_t arguments[64] = L"";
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
    EXPECT_EQ(CallFrom(test_case.caller, test_case.call), test_case.expected) << test_case.name;
  }
  EXPECT_STREQ(arguments, L"--taskdeck=mta");

  // A refused call changed nothing: each object still answers at home.
  EXPECT_EQ(list->AbortList(), E_UNEXPECTED);
  EXPECT_EQ(arguments_of(sta_link.get())(), S_OK);
  EXPECT_STREQ(arguments, L"--taskdeck=connect");
  mta.Run([&] { mta_link->Release(); });
  mta.End();
  // With no multithreaded apartment left, a thread without COM is in none.
  EXPECT_EQ(CallFrom(ApartmentThread::kNoCom, [&] { return list->AbortList(); }),
            CO_E_NOTINITIALIZED);

  list.reset();
  collection.reset();
  sta_link.reset();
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
      CoInitializeEx(nullptr, test_case.apartment);
      wchar_t path[16];
      later_call = link->GetPath(path, ARRAYSIZE(path), nullptr, 0);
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
    jumplist_shell::ResetObjectCounts();
  }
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

// From the multithreaded apartment the list and the collections live in
// COM's host apartment, the links where they were made: the list reads
// them through the proxies that Wine and jumplist_shell_proxies.dll
// register, with only what the links committed.
TEST_F(JumplistShellTest, ListInTheHostApartmentReadsLinksMadeInTheMultithreadedOne) {
  HRESULT committed = E_FAIL;
  HRESULT uncommitted = E_FAIL;
  std::vector<PublishedTask> after_committed;
  ApartmentThread mta(COINIT_MULTITHREADED);
  mta.Run([&] {
    committed = Publish({kConnect, kQuit});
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

constexpr PROPERTYKEY kNumberKey = {
    {0x1b3e4c55, 0x7a41, 0x4b0c, {0x9a, 0x3e, 0x51, 0x0c, 0x2d, 0x8e, 0x44, 0x90}}, 2};
constexpr PROPERTYKEY kFlagKey = {
    {0x1b3e4c55, 0x7a41, 0x4b0c, {0x9a, 0x3e, 0x51, 0x0c, 0x2d, 0x8e, 0x44, 0x90}}, 3};

void UseAcross(IStream* store_stream, IStream* collection_stream, AcrossApartments* seen) {
  ScopedComPtr<IPropertyStore> store;
  ScopedComPtr<IObjectCollection> collection;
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
  if (SUCCEEDED(AdoptedString(L"Across", &text))) {
    seen->title_set = store->SetValue(PKEY_Title, text);
    PropVariantClear(&text);
  }
  PROPVARIANT number;
  PropVariantInit(&number);
  number.vt = VT_UI4;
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
  unsupported.puuid = &id;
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
  ASSERT_EQ(CoMarshalInterThreadInterfaceInStream(IID_IPropertyStore, store.get(), &store_stream),
            S_OK);
  ASSERT_EQ(CoMarshalInterThreadInterfaceInStream(IID_IObjectCollection, collection.get(),
                                                  &collection_stream),
            S_OK);
  AcrossApartments seen;
  ScopedHandle done(CreateEventW(nullptr, TRUE, FALSE, nullptr));
  ASSERT_TRUE(done.get() != nullptr);
  std::thread worker([&] {
    if (SUCCEEDED(CoInitializeEx(nullptr, COINIT_MULTITHREADED))) {
      UseAcross(store_stream, collection_stream, &seen);
      CoUninitialize();
    }
    SetEvent(done.get());
  });
  // This apartment answers the worker's calls while it waits.
  HANDLE handles[] = {done.get()};
  DWORD index = 0;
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
  EXPECT_EQ(seen.property_count, 3u);
  EXPECT_EQ(seen.committed, S_OK);
  EXPECT_EQ(seen.count, 1u);
  EXPECT_EQ(seen.link_read, S_OK);
  EXPECT_EQ(seen.arguments, kConnect.arguments);
  EXPECT_EQ(seen.count_after_adding, 3u);
  EXPECT_EQ(seen.count_after_clear, 0u);

  // What crossed is the link's own now.
  PROPVARIANT title;
  ASSERT_EQ(store->GetValue(PKEY_Title, &title), S_OK);
  ASSERT_EQ(title.vt, VT_LPWSTR);
  EXPECT_STREQ(title.pwszVal, L"Across");
  PropVariantClear(&title);
}

}  // namespace
}  // namespace jumplist_shell_test
