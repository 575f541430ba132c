// The resolver against real files and App Paths and Uninstall keys written
// into the prefix's registry for the test.
#include <gtest/gtest.h>

#include <windows.h>

#include <memory>
#include <string>
#include <vector>

#include <test_support/wine_paths.h>

#include "app_resolver.h"
#include "inventory_test_support.h"

namespace mvutils {
namespace {

using inventory_test::TemporaryRegistryKey;

constexpr wchar_t kAppPaths[] = L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\App Paths\\";
constexpr wchar_t kUninstall[] = L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\";

// Fixtures by what their version resource gives.
constexpr wchar_t kNamed[] = L"inventory_fixture_described.exe";         // "Fixture Described"
constexpr wchar_t kUnnamed[] = L"inventory_fixture_no_translation.exe";  // empty name
constexpr wchar_t kNoResource[] = L"inventory_fixture_plain.exe";        // its stem

// first, a NUL and then second: a text that no file or key can be named by.
std::wstring WithNul(const std::wstring& first, const std::wstring& second) {
  return first + L'\0' + second;
}

struct ResolveCase {
  std::wstring query;
  bool found;
  std::wstring path;
  std::wstring name;
};

class AppResolverTest : public ::testing::Test {
 protected:
  void SetUp() override { dir_ = test_support::MakeTempDir(L"resolver folder"); }
  void TearDown() override {
    // Last written first, as a stack of changes unwinds.
    for (auto key = keys_.rbegin(); key != keys_.rend(); ++key) {
      EXPECT_TRUE((*key)->Restore()) << (*key)->error();
    }
    keys_.clear();
    test_support::RemoveTree(dir_);
  }

  // Copies a fixture into the test folder (or a folder below it).
  std::wstring Place(const wchar_t* fixture, const std::wstring& relative_path) {
    const std::wstring path = dir_ + relative_path;
    const size_t separator = path.find_last_of(L'\\');
    CreateDirectoryW(path.substr(0, separator).c_str(), nullptr);
    EXPECT_TRUE(CopyFileW(inventory_test::FixturePath(fixture).c_str(), path.c_str(), FALSE))
        << path;
    return path;
  }

  void Key(const RegistryView& view, const std::wstring& sub_key,
           const std::vector<TemporaryRegistryKey::Value>& values) {
    keys_.push_back(
        std::make_unique<TemporaryRegistryKey>(view.root, view.view_flag, sub_key, values));
    ASSERT_TRUE(keys_.back()->created()) << sub_key << ": " << keys_.back()->error();
  }

  static void ExpectResolves(const std::vector<ResolveCase>& cases) {
    for (const ResolveCase& c : cases) {
      const ResolvedApp app = ResolveApp(c.query);
      EXPECT_EQ(app.found, c.found) << "query [" << c.query << "]";
      EXPECT_EQ(app.path, c.path) << "query [" << c.query << "]";
      EXPECT_EQ(app.name, c.name) << "query [" << c.query << "]";
    }
  }

  std::wstring dir_;  // has a blank in its name
  std::vector<std::unique_ptr<TemporaryRegistryKey>> keys_;
};

const RegistryView& MachineView() { return kRegistryViews[0]; }
const RegistryView& Machine32View() { return kRegistryViews[1]; }
const RegistryView& UserView() { return kRegistryViews[2]; }

TEST_F(AppResolverTest, TypedPaths) {
  const std::wstring named = Place(kNamed, L"Named App.exe");
  const std::wstring bare = Place(kNoResource, L"bare tool.exe");
  CreateDirectoryW((dir_ + L"just a folder").c_str(), nullptr);
  ExpectResolves({
      {L"", false, L"", L""},
      {L" \t\r\n ", false, L"", L""},
      {L"\"\"", false, L"", L""},
      {L"  \"" + named + L"\"  ", true, named, L"Fixture Described"},
      {bare, true, bare, L"bare tool"},
      {dir_ + L"missing.exe", false, L"", L""},
      {dir_ + L"just a folder", false, L"", L""},
      {dir_, false, L"", L""},  // ends in a separator: looked up as ".exe"
      {WithNul(named, L"junk"), false, L"", L""},
      {WithNul(bare, L""), false, L"", L""},
  });
}

TEST_F(AppResolverTest, AppPaths) {
  const std::wstring named = Place(kNamed, L"apps\\named.exe");
  const std::wstring other = Place(kNoResource, L"apps\\other.exe");
  const std::wstring tool = Place(kUnnamed, L"apps\\tool.bin");
  SetEnvironmentVariableW(L"MVINVTEST_APPS", (dir_ + L"apps").c_str());
  Key(MachineView(), kAppPaths + std::wstring(L"mvinvtest_app.exe"),
      {{nullptr, L"\"" + named + L"\""}});
  Key(UserView(), kAppPaths + std::wstring(L"mvinvtest_app.exe"), {{nullptr, other}});
  Key(UserView(), kAppPaths + std::wstring(L"mvinvtest_user.exe"),
      {{nullptr, L" " + other + L"\n"}});
  Key(MachineView(), kAppPaths + std::wstring(L"mvinvtest.tool"), {{nullptr, tool}});
  Key(MachineView(), kAppPaths + std::wstring(L"mvinvtest_expand.exe"),
      {{nullptr, L"%MVINVTEST_APPS%\\named.exe", REG_EXPAND_SZ}});
  Key(MachineView(), kAppPaths + std::wstring(L"mvinvtest_stale.exe"),
      {{nullptr, dir_ + L"gone.exe"}});
  Key(MachineView(), kAppPaths + std::wstring(L"mvinvtest_folder.exe"),
      {{nullptr, dir_ + L"apps"}});
  CreateDirectoryW((dir_ + L"mvinvtest_app").c_str(), nullptr);

  ExpectResolves({
      // The machine's key comes before the user's.
      {L"mvinvtest_app", true, named, L"Fixture Described"},
      {L"mvinvtest_app.exe", true, named, L"Fixture Described"},
      {L"C:\\nowhere\\mvinvtest_app.exe", true, named, L"Fixture Described"},
      {dir_ + L"mvinvtest_app", true, named, L"Fixture Described"},
      {L"mvinvtest_user", true, other, L"other"},
      // A dot means the name is taken as typed.
      {L"mvinvtest.tool", true, tool, L"mvinvtest.tool"},
      {L"mvinvtest", false, L"", L""},
      {L"mvinvtest_expand", true, dir_ + L"apps\\named.exe", L"Fixture Described"},
      {L"mvinvtest_stale", false, L"", L""},
      {L"mvinvtest_folder", false, L"", L""},
      // The key would be named by the text before the NUL.
      {WithNul(L"mvinvtest_app.exe", L"junk"), false, L"", L""},
      {WithNul(L"mvinvtest_app", L"x.exe"), false, L"", L""},
  });
  SetEnvironmentVariableW(L"MVINVTEST_APPS", nullptr);
}

// Wine keeps one App Paths key for both views; what is written through the
// 32-bit view is found all the same.
TEST_F(AppResolverTest, AppPathsOfThe32BitView) {
  const std::wstring named = Place(kNamed, L"named.exe");
  Key(Machine32View(), kAppPaths + std::wstring(L"mvinvtest_wow.exe"), {{nullptr, named}});
  ExpectResolves({{L"mvinvtest_wow", true, named, L"Fixture Described"}});
}

TEST_F(AppResolverTest, UninstallEntries) {
  const std::wstring zero = Place(kUnnamed, L"zero\\mvinv_zero.exe");
  const std::wstring negative = Place(kNamed, L"neg\\mvinv_neg.exe");
  const std::wstring word = Place(kNamed, L"word\\mvinv_word.exe");
  const std::wstring upper = Place(kNamed, L"upper\\mvinv_upper.exe");
  Place(kUnnamed, L"loc\\mvinv_loc.exe");
  const std::wstring wow = Place(kNoResource, L"wow\\mvinv_wow.exe");
  const std::wstring user = Place(kUnnamed, L"user\\mvinv_user.exe");
  const std::wstring prefix = kUninstall;
  Key(MachineView(), prefix + L"MvInvTest Zero",
      {{L"DisplayIcon", L"\"" + zero + L"\",0"}, {L"DisplayName", L"  Zero Entry "}});
  Key(MachineView(), prefix + L"MvInvTest Negative",
      {{L"DisplayIcon", L"\"" + negative + L"\",-101"}, {L"DisplayName", L"Negative Entry"}});
  Key(MachineView(), prefix + L"MvInvTest Word", {{L"DisplayIcon", word + L",icon"}});
  Key(MachineView(), prefix + L"MvInvTest Upper",
      {{L"DisplayIcon", dir_ + L"upper\\MVINV_UPPER.EXE"}});
  Key(MachineView(), prefix + L"MvInvTest Location",
      {{L"DisplayIcon", dir_ + L"gone\\mvinv_loc.exe"},
       {L"InstallLocation", L"\"" + dir_ + L"loc\\\""}});
  Key(Machine32View(), prefix + L"MvInvTest Wow", {{L"DisplayIcon", wow}});
  Key(UserView(), prefix + L"MvInvTest User",
      {{L"InstallLocation", dir_ + L"user"}, {L"DisplayName", L"User Entry"}});

  ExpectResolves({
      // The version resource names the file; the entry's name stands in when
      // it cannot.
      {L"mvinv_zero", true, zero, L"Zero Entry"},
      {L"mvinv_neg", true, negative, L"Fixture Described"},
      // ",icon" is no icon index: the whole text is then the file name.
      {L"mvinv_word", false, L"", L""},
      // Letter case is ignored when comparing the icon's file name.
      {L"mvinv_upper", true, dir_ + L"upper\\MVINV_UPPER.EXE", L"Fixture Described"},
      // The install folder is joined with the name as typed; without a
      // name from anywhere the name is the executable's.
      {L"MvInv_Loc", true, dir_ + L"loc\\MvInv_Loc.exe", L"MvInv_Loc.exe"},
      {L"mvinv_wow", true, wow, L"mvinv_wow"},
      {L"mvinv_user", true, dir_ + L"user\\mvinv_user.exe", L"User Entry"},
      {L"mvinv_nothing", false, L"", L""},
      // The install folder's candidate would be named by the text before it.
      {WithNul(L"mvinv_loc.exe", L"junk"), false, L"", L""},
  });
}

TEST_F(AppResolverTest, RegistryStrings) {
  const std::wstring sub_key = kAppPaths + std::wstring(L"mvinvtest_values.exe");
  Key(UserView(), sub_key,
      {{nullptr, L" \tdefault\r\n"},
       {L"Blank", L"   "},
       {L"Expand", L"%MVINVTEST_NOT_SET%\\x", REG_EXPAND_SZ},
       {L"Number", L"", REG_DWORD}});
  struct Case {
    const wchar_t* value_name;
    const wchar_t* expected;
  };
  const Case cases[] = {
      {nullptr, L"default"},
      {L"Blank", L""},
      {L"Expand", L"%MVINVTEST_NOT_SET%\\x"},  // unknown variables stay
      {L"Number", L""},
      {L"Missing", L""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ReadRegistryString(UserView().root, sub_key, c.value_name, UserView().view_flag),
              c.expected)
        << (c.value_name == nullptr ? L"(default)" : c.value_name);
  }
  EXPECT_EQ(ReadRegistryString(UserView().root, sub_key + L"\\none", nullptr, KEY_WOW64_64KEY),
            L"");
}

// Names looked for together get exactly the paths each gets alone, whatever
// letter case, blanks, dots or characters they are written with: the first
// entry that holds a name wins, a missing install folder holds nothing, and
// an App Paths key answers its name in any letter case.
TEST_F(AppResolverTest, ManyNamesAtOnceGetWhatEachGetsAlone) {
  CreateDirectoryW((dir_ + L"many").c_str(), nullptr);
  const std::wstring registered = Place(kNoResource, L"many\\registered.exe");
  Key(MachineView(), kAppPaths + std::wstring(L"mvinv_many_ap.exe"), {{nullptr, registered}});
  Key(UserView(), kAppPaths + std::wstring(L"mvinv_many_\u00e4p.exe"), {{nullptr, registered}});
  Place(kNoResource, L"many\\a\\Tool-A.exe");
  Place(kNoResource, L"many\\a\\my tool.exe");
  Place(kNoResource, L"many\\b\\tool-a.exe");
  Place(kNoResource, L"many\\b\\only-b.exe");
  Place(kNoResource, L"many\\\u00fc\\T\u00f6\u00f6l.exe");
  const std::wstring prefix = kUninstall;
  Key(MachineView(), prefix + L"MvInvTest Many A", {{L"InstallLocation", dir_ + L"many\\a"}});
  Key(MachineView(), prefix + L"MvInvTest Many B", {{L"InstallLocation", dir_ + L"many\\b\\"}});
  Key(MachineView(), prefix + L"MvInvTest Many Gone", {{L"InstallLocation", dir_ + L"many\\gone"}});
  Key(MachineView(), prefix + L"MvInvTest Many U", {{L"InstallLocation", dir_ + L"many\\\u00fc"}});
  const std::vector<std::wstring> queries = {
      L"tool-a.exe",
      L"TOOL-A",
      L"my tool",
      L"only-b",
      L"T\u00d6\u00d6L.exe",
      L"tool_b.exe",
      L"tool-a.exe.",
      L"tool-a.ex*",
      L"nul",
      L"",
      L"tool-a.exe",
      L"Tool-A.EXE",
      L"mvinv_many_nowhere",
      L"MVINV_MANY_AP",
      L"mvinv_many_\u00c4p.exe",
      L"mvinv_many_ap\u00e4",
  };
  const std::vector<std::wstring> together = ResolveAppPaths(queries);
  ASSERT_EQ(together.size(), queries.size());
  for (size_t i = 0; i < queries.size(); ++i) {
    EXPECT_EQ(together[i], ResolveApp(queries[i]).path) << "query [" << queries[i] << "]";
  }
  // The install folder is joined with the name as typed.
  EXPECT_EQ(together[0], dir_ + L"many\\a\\tool-a.exe");
  EXPECT_EQ(together[1], dir_ + L"many\\a\\TOOL-A.exe");
  EXPECT_EQ(together[2], dir_ + L"many\\a\\my tool.exe");
  EXPECT_EQ(together[3], dir_ + L"many\\b\\only-b.exe");
  EXPECT_EQ(together[5], L"");
  EXPECT_EQ(together[12], L"");
  EXPECT_EQ(together[13], registered);
  EXPECT_EQ(together[14], registered);
  EXPECT_EQ(together[15], L"");
}

// Values around and beyond the size that one read takes, stored with and
// without their terminating NUL, come back whole.
TEST_F(AppResolverTest, LongRegistryStrings) {
  const std::wstring sub_key = kAppPaths + std::wstring(L"mvinvtest_long.exe");
  auto text = [](size_t units) {
    std::wstring value;
    for (size_t i = 0; i < units; ++i) value += static_cast<wchar_t>(L'a' + i % 26);
    return value;
  };
  const size_t lengths[] = {511, 512, 513, 2000};
  std::vector<TemporaryRegistryKey::Value> values;
  std::vector<std::wstring> names;
  for (size_t length : lengths) names.push_back(L"Units" + std::to_wstring(length));
  for (size_t i = 0; i < names.size(); ++i) values.push_back({names[i].c_str(), text(lengths[i])});
  values.push_back({L"Expand", text(600), REG_EXPAND_SZ});  // longer than an expansion
  Key(UserView(), sub_key, values);
  // Written without the NUL: the registry holds exactly the units.
  HKEY key = nullptr;
  ASSERT_EQ(RegOpenKeyExW(UserView().root, sub_key.c_str(), 0, KEY_SET_VALUE | UserView().view_flag,
                          &key),
            ERROR_SUCCESS);
  const std::wstring bare = text(700);
  ASSERT_EQ(RegSetValueExW(key, L"NoNul", 0, REG_SZ, reinterpret_cast<const BYTE*>(bare.data()),
                           static_cast<DWORD>(bare.size() * sizeof(wchar_t))),
            ERROR_SUCCESS);
  // An odd byte count beyond the first read, without a NUL: the last byte is
  // the low byte of one more unit, and the text ends there.
  const std::wstring odd = text(700) + L'b';
  ASSERT_EQ(RegSetValueExW(key, L"OddNoNul", 0, REG_SZ, reinterpret_cast<const BYTE*>(odd.data()),
                           static_cast<DWORD>(odd.size() * sizeof(wchar_t) - 1)),
            ERROR_SUCCESS);
  RegCloseKey(key);

  for (size_t i = 0; i < names.size(); ++i) {
    EXPECT_EQ(ReadRegistryString(UserView().root, sub_key, names[i].c_str(), UserView().view_flag),
              text(lengths[i]))
        << names[i];
  }
  EXPECT_EQ(ReadRegistryString(UserView().root, sub_key, L"Expand", UserView().view_flag),
            text(600));
  EXPECT_EQ(ReadRegistryString(UserView().root, sub_key, L"NoNul", UserView().view_flag), bare);
  EXPECT_EQ(ReadRegistryString(UserView().root, sub_key, L"OddNoNul", UserView().view_flag), odd);
}

}  // namespace
}  // namespace mvutils
