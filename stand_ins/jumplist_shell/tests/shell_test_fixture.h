// What the stand-in shell's tests share: links made field by field, a whole
// publication as a client makes it, the published list read back, and the
// fixture that starts and ends each test with no list, fault or count.
#ifndef STAND_INS_JUMPLIST_SHELL_TESTS_SHELL_TEST_FIXTURE_H_
#define STAND_INS_JUMPLIST_SHELL_TESTS_SHELL_TEST_FIXTURE_H_

#include <windows.h>
#include <objbase.h>
#include <shobjidl.h>

#include <gtest/gtest.h>
#include <jumplist_shell/records.h>
#include <win_resources/scoped_com.h>

#include <string>
#include <vector>

namespace jumplist_shell_test {

// The path of this test program.
std::wstring ExecutablePath();

// The application id the shell gives this program's lists.
std::wstring OwnAppId();

// An application id that only these tests publish under.
inline const std::wstring kOtherApp = L"Mirovel.StandIn.Other";

template <typename Interface>
win_resources::ScopedComPtr<Interface> Create(REFCLSID clsid, REFIID iid,
                                              HRESULT* result = nullptr) {
  win_resources::ScopedComPtr<Interface> object;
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

inline const LinkFields kConnect{L"C:\\App\\Mirovel.V2.exe",
                                 L"--taskdeck=connect",
                                 L"C:\\App\\icons.dll",
                                 3,
                                 L"Connect to the fastest server",
                                 L"Connect"};
inline const LinkFields kQuit{
    L"C:\\App\\tools\\task_relay.exe", L"--taskdeck=quit", L"", 0, L"", L""};

// Sets every field of a new link; the title is committed unless told not to.
win_resources::ScopedComPtr<IShellLinkW> MakeLink(const LinkFields& fields,
                                                  bool commit_title = true);

// A collection of new links, one per fields, as an object array.
win_resources::ScopedComPtr<IObjectArray> MakeArray(const std::vector<LinkFields>& links,
                                                    bool commit_titles = true);

// One whole publication, as a client makes it.
HRESULT Publish(const std::vector<LinkFields>& links, bool commit_titles = true);

// The tasks published under this program's application id; none without a
// list.
std::vector<jumplist_shell::PublishedTask> OwnTasks();

// Expects each field of the task to be the link's, its title a text.
void ExpectTask(const jumplist_shell::PublishedTask& task, const LinkFields& fields);

// Expects that no client has misused the stand-in so far.
void ExpectNoClientFaults();

// Puts a CoTaskMem copy of text into value, which owns it, as VT_LPWSTR.
HRESULT AdoptedString(const wchar_t* text, PROPVARIANT* value);

// Starts each test with no list of this program or kOtherApp, no fault and
// no count, and ends it by expecting no misuse.
class JumplistShellTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(SUCCEEDED(com_.result()));
    jumplist_shell::DeletePublishedList(OwnAppId());
    jumplist_shell::DeletePublishedList(kOtherApp);
    jumplist_shell::ClearFaults();
    jumplist_shell::ResetObjectCounts();
  }
  void TearDown() override {
    // Tests that misuse on purpose have checked and reset their counts.
    ExpectNoClientFaults();
    jumplist_shell::ClearFaults();
    jumplist_shell::ResetObjectCounts();
  }

  // Every list, other programs' included, is put back as it was.
  jumplist_shell::PublishedListsRestorer restorer_;
  win_resources::ScopedComInitialization com_{COINIT_APARTMENTTHREADED};
};

}  // namespace jumplist_shell_test

#endif  // STAND_INS_JUMPLIST_SHELL_TESTS_SHELL_TEST_FIXTURE_H_
