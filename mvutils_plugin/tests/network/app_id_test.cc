// Application identifiers as the filters get them: from a running process
// found by name (any letter case), from a path taken as written, or from the
// resolver when the application is not running.
#include <windows.h>
#include <fwpmu.h>

#include <gtest/gtest.h>
#include <test_support/wine_paths.h>

#include <string>
#include <vector>

#include "../inventory_test_support.h"
#include "engine_fixture.h"
#include "network/app_id_lookup.h"

namespace mvutils_test {
namespace {

using Bytes = std::vector<uint8_t>;

Bytes BytesOf(const FWP_BYTE_BLOB* blob) {
  return blob ? Bytes(blob->data, blob->data + blob->size) : Bytes();
}

// What the engine itself gives for the file at path.
Bytes EngineIdFor(const std::wstring& path) {
  FWP_BYTE_BLOB* blob = nullptr;
  if (FwpmGetAppIdFromFileName0(path.c_str(), &blob) != 0) return Bytes();
  Bytes bytes = BytesOf(blob);
  FwpmFreeMemory0(reinterpret_cast<void**>(&blob));
  return bytes;
}

class AppIdTest : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    folder_ = test_support::MakeTempDir(L"appid");
    ASSERT_FALSE(folder_.empty());
  }
  void TearDown() override {
    test_support::RemoveTree(folder_);
    EngineTest::TearDown();
  }
  std::wstring folder_;
};

TEST_F(AppIdTest, ARunningProcessIsFoundByNameInAnyLetterCase) {
  inventory_test::RunningCopy browser(L"inventory_fixture_plain.exe", folder_, L"browser.exe");
  ASSERT_TRUE(browser.running());
  const Bytes expected = EngineIdFor(browser.path());
  ASSERT_FALSE(expected.empty());
  for (const wchar_t* name : {L"browser.exe", L"BROWSER.EXE", L"Browser.Exe"}) {
    auto id = mvutils::GetAppId(name);
    EXPECT_EQ(BytesOf(id.get()), expected) << testing::PrintToString(std::wstring(name));
  }
}

TEST_F(AppIdTest, APathIsTakenAsWrittenAndRelativeToTheCurrentFolder) {
  const std::wstring apps = folder_ + L"apps";
  ASSERT_TRUE(CreateDirectoryW(apps.c_str(), nullptr));
  const std::wstring tool = apps + L"\\tool.exe";
  CloseHandle(CreateFileW(tool.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr));
  wchar_t previous[MAX_PATH] = {};
  GetCurrentDirectoryW(MAX_PATH, previous);
  ASSERT_TRUE(SetCurrentDirectoryW(folder_.c_str()));
  auto relative = mvutils::GetAppId(L"apps\\tool.exe");
  SetCurrentDirectoryW(previous);
  EXPECT_EQ(BytesOf(relative.get()), EngineIdFor(tool));
  // A path to a missing file has no identifier; neither has a path whose
  // text before a NUL names a file.
  EXPECT_FALSE(mvutils::GetAppId(folder_ + L"missing.exe").get());
  EXPECT_FALSE(mvutils::GetAppId(tool + L'\0' + L"junk").get());
}

TEST_F(AppIdTest, AnApplicationThatIsNotRunningComesFromTheResolver) {
  const std::wstring registered = folder_ + L"zzregistered.exe";
  CloseHandle(
      CreateFileW(registered.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr));
  inventory_test::TemporaryRegistryKey app_path(
      HKEY_CURRENT_USER, KEY_WOW64_64KEY,
      L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\App Paths\\zzregistered.exe",
      {{nullptr, registered}});
  ASSERT_TRUE(app_path.created());
  auto id = mvutils::GetAppId(L"zzregistered.exe");
  EXPECT_EQ(BytesOf(id.get()), EngineIdFor(registered));
  EXPECT_FALSE(mvutils::GetAppId(L"zz-nowhere-to-be-found.exe").get());
  EXPECT_FALSE(mvutils::GetAppId(L"").get());
}

}  // namespace
}  // namespace mvutils_test
