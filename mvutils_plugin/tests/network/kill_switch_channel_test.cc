// The kill switch through the staged client: the channel's answers, the
// diagnostic lines a debugger sees, and filters that outlive the client
// process, read from this (another) process.
#include <windows.h>

#include <gtest/gtest.h>
#include <test_support/console_session.h>
#include <test_support/wine_paths.h>

#include <algorithm>
#include <iterator>
#include <string>
#include <vector>

#include "../inventory_test_support.h"
#include "engine_fixture.h"

namespace mvutils_test {
namespace {

using nlohmann::json;

json Done(const char* method) {
  return json{{"channel", "mvutils"}, {"method", method}, {"success", true}};
}

json Failed(const char* method, const char* code, const char* message) {
  return json{{"channel", "mvutils"},
              {"method", method},
              {"error", {{"code", code}, {"message", message}, {"details", nullptr}}}};
}

bool HasLine(const std::vector<std::wstring>& lines, const std::wstring& line) {
  return std::find(lines.begin(), lines.end(), line) != lines.end();
}

// A JSON string literal for a Windows path.
std::string JsonPath(const std::wstring& path) {
  return json(std::string(path.begin(), path.end())).dump();
}

class KillSwitchChannelTest : public EngineTest {
 protected:
  static test_support::ConsoleOptions Debugged() {
    test_support::ConsoleOptions options;
    options.capture_debug_output = true;
    return options;
  }
};

TEST_F(KillSwitchChannelTest, FiltersOutliveTheClientUntilALaterRunDisablesThem) {
  const size_t expected = VpnAdapterLuid() != 0 ? 11 : 10;
  {
    test_support::ConsoleSession client(Debugged());
    ASSERT_TRUE(client.started()) << client.failure();
    EXPECT_EQ(client.Call("mvutils killSwitchEnable {\"mode\":\"PerAppProxyMode.off\"}"),
              Done("killSwitchEnable"));
    ASSERT_EQ(client.Finish(), 0u);
    const std::vector<std::wstring> lines = client.DebugLines();
    EXPECT_TRUE(HasLine(lines, L"PerAppProxyMode.off"));
    EXPECT_TRUE(HasLine(lines, L"killSwitchEnable. PerAppProxyMode.off "));
    EXPECT_TRUE(HasLine(lines, L"RestrictAllToVpn."));
    EXPECT_TRUE(HasLine(lines, L"C++: Rule added Mirovel V2 Allow Self"));
    EXPECT_TRUE(HasLine(lines, L"C++: Rule added Mirovel V2 Block Protocol UDP"));
  }
  // The client has exited; its policy stays in force.
  EXPECT_EQ(OwnFilters().size(), expected);
  EXPECT_EQ(Accounting().open_engines, 0);

  test_support::ConsoleSession later(Debugged());
  ASSERT_TRUE(later.started()) << later.failure();
  EXPECT_EQ(later.Call("mvutils killSwitchDisable"), Done("killSwitchDisable"));
  ASSERT_EQ(later.Finish(), 0u);
  EXPECT_TRUE(OwnFilters().empty());
  const std::vector<std::wstring> lines = later.DebugLines();
  EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                          [](const std::wstring& line) {
                            return line.rfind(L"C++: Rule deleted: Mirovel V2 ", 0) == 0;
                          }),
            static_cast<std::ptrdiff_t>(expected));
}

TEST_F(KillSwitchChannelTest, ExcludeModeWithASiteListThroughTheChannel) {
  const std::wstring folder = test_support::MakeTempDir(L"killswitch-channel");
  const std::wstring app = folder + L"a.exe";
  CloseHandle(CreateFileW(app.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr));
  {
    test_support::ConsoleSession client(Debugged());
    ASSERT_TRUE(client.started()) << client.failure();
    EXPECT_EQ(client.Call("mvutils killSwitchEnable {\"mode\":\"PerAppProxyMode.exclude\","
                          "\"apps\":[" +
                          JsonPath(app) +
                          ",7],"
                          "\"siteIps\":[\"203.0.113.7/24\",\"bad\",\"10.0.0.1\\u0000x/8\"]}"),
              Done("killSwitchEnable"));
    EXPECT_EQ(client.Call("mvutils killSwitchEnable [\"PerAppProxyMode.off\"]"),
              Failed("killSwitchEnable", "KILL_SWITCH_RANGE", "Expected a list of strings"));
    ASSERT_EQ(client.Finish(), 0u);
    const std::vector<std::wstring> lines = client.DebugLines();
    EXPECT_TRUE(HasLine(lines, L"killSwitchEnable. PerAppProxyMode.exclude " + app));
    EXPECT_TRUE(HasLine(lines, L"Invalid IP address format: bad"));
    // The debugger reads a line up to its first NUL.
    EXPECT_TRUE(HasLine(lines, L"Invalid IP address format: 10.0.0.1"));
    EXPECT_TRUE(HasLine(lines, L"C++: site rules added: 1"));
  }
  const std::vector<std::wstring> names = OwnFilterNames();
  EXPECT_TRUE(std::count(names.begin(), names.end(), L"Mirovel V2 Allow App " + app) == 1);
  EXPECT_TRUE(std::count(names.begin(), names.end(), L"Mirovel V2 Allow Site IP 203.0.113.0/24") ==
              1);
  EXPECT_TRUE(std::count(names.begin(), names.end(), L"Mirovel V2 Allow Site IP 10.0.0.0/8") == 0);
  test_support::RemoveTree(folder);
}

long CountStartingWith(const std::vector<std::wstring>& lines, const std::wstring& start) {
  return static_cast<long>(std::count_if(lines.begin(), lines.end(), [&](const std::wstring& line) {
    return line.rfind(start, 0) == 0;
  }));
}

// A name is looked up, and its outcome logged, once per enable however many
// filters it gets; two names of one process share its identifier; a name
// that is found nowhere is given up once. A later enable looks again.
TEST_F(KillSwitchChannelTest, EachApplicationIsLookedUpOncePerEnable) {
  const std::wstring folder = test_support::MakeTempDir(L"killswitch-lookups");
  {
    inventory_test::RunningCopy probe(L"inventory_fixture_plain.exe", folder, L"lookupprobe.exe");
    ASSERT_TRUE(probe.running());
    const std::string enable =
        "mvutils killSwitchEnable {\"mode\":\"PerAppProxyMode.include\",\"apps\":"
        "[\"lookupprobe.exe\",\"LOOKUPPROBE.EXE\",\"zz-lookup-nowhere.exe\","
        "\"zz-lookup-nowhere.exe\"]}";
    test_support::ConsoleSession client(Debugged());
    ASSERT_TRUE(client.started()) << client.failure();
    for (long enables = 1; enables <= 2; ++enables) {
      SCOPED_TRACE(testing::Message() << "enable " << enables);
      const uint64_t calls = Accounting().calls[kWfpGetAppIdFromFileName];
      EXPECT_EQ(client.Call(enable), Done("killSwitchEnable"));
      // The two self permits and the one path of both names.
      EXPECT_EQ(Accounting().calls[kWfpGetAppIdFromFileName] - calls, 3u);
      const std::vector<std::wstring> names = OwnFilterNames();
      const long lower =
          CountStartingWith(names, L"Mirovel V2 Allow IP 10.0.0.0/8 App lookupprobe");
      const long upper =
          CountStartingWith(names, L"Mirovel V2 Allow IP 10.0.0.0/8 App LOOKUPPROBE");
      EXPECT_EQ(lower, 1);
      EXPECT_EQ(upper, 1);
      EXPECT_EQ(names.size(), 2 + 2 * (VpnAdapterLuid() != 0 ? 9u : 8u));
    }
    ASSERT_EQ(client.Finish(), 0u);
    const std::vector<std::wstring> lines = client.DebugLines();
    EXPECT_EQ(CountStartingWith(lines, L"C++: Resolved app lookupprobe.exe -> "), 2);
    EXPECT_EQ(CountStartingWith(lines, L"C++: Resolved app LOOKUPPROBE.EXE -> "), 2);
    EXPECT_EQ(CountStartingWith(lines, L"C++: Failed to resolve path for app: zz-lookup-nowhere"),
              2);
  }
  test_support::RemoveTree(folder);
}

TEST_F(KillSwitchChannelTest, AModeInOtherLetterCaseLeavesNoFilter) {
  test_support::ConsoleSession client(Debugged());
  ASSERT_TRUE(client.started()) << client.failure();
  EXPECT_EQ(client.Call("mvutils excludeSelfWFP"), Done("excludeSelfWFP"));
  EXPECT_EQ(client.Call("mvutils excludeSelfWFP 5"), Done("excludeSelfWFP"));
  EXPECT_EQ(OwnFilterNames(),
            (std::vector<std::wstring>{L"Mirovel V2 Allow Self", L"Mirovel V2 Allow Self"}));
  EXPECT_EQ(client.Call("mvutils killSwitchEnable {\"mode\":\"perappproxymode.off\"}"),
            Failed("killSwitchEnable", "KILL_SWITCH_ENABLE", "Cant enable Kill Switch"));
  ASSERT_EQ(client.Finish(), 0u);
  EXPECT_TRUE(OwnFilters().empty()) << "a failed enable removes the self filters too";
  EXPECT_TRUE(HasLine(client.DebugLines(), L"C++: Failed to enable Kill Switch."));
}

std::vector<std::wstring> Sorted(std::vector<std::wstring> names) {
  std::sort(names.begin(), names.end());
  return names;
}

// A map without "mode", or with one that is not a string, enables the off
// mode: it is logged as such, its applications and sites are ignored as the
// off mode ignores them, and its filters are the off mode's.
TEST_F(KillSwitchChannelTest, AMissingOrNonStringModeIsTheOffMode) {
  const std::wstring folder = test_support::MakeTempDir(L"killswitch-default");
  const std::wstring app = folder + L"a.exe";
  CloseHandle(CreateFileW(app.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr));
  const std::string with_lists =
      "\"apps\":[" + JsonPath(app) + "],\"siteIps\":[\"203.0.113.7/24\"]";
  test_support::ConsoleSession client(Debugged());
  ASSERT_TRUE(client.started()) << client.failure();
  ASSERT_EQ(client.Call("mvutils killSwitchEnable {\"mode\":\"PerAppProxyMode.off\"}"),
            Done("killSwitchEnable"));
  const std::vector<std::wstring> off = Sorted(OwnFilterNames());
  ASSERT_FALSE(off.empty());
  const std::string arguments[] = {
      "{}",
      "{" + with_lists + "}",
      "{\"mode\":5," + with_lists + "}",
      "{\"mode\":null," + with_lists + "}",
      "{\"mode\":[\"PerAppProxyMode.exclude\"]," + with_lists + "}",
  };
  for (const std::string& argument : arguments) {
    EXPECT_EQ(client.Call("mvutils killSwitchEnable " + argument), Done("killSwitchEnable"))
        << argument;
    EXPECT_EQ(Sorted(OwnFilterNames()), off) << argument;
  }
  ASSERT_EQ(client.Finish(), 0u);
  const std::vector<std::wstring> lines = client.DebugLines();
  EXPECT_EQ(std::count(lines.begin(), lines.end(), L"PerAppProxyMode.off"),
            static_cast<std::ptrdiff_t>(std::size(arguments) + 1));
  EXPECT_TRUE(HasLine(lines, L"killSwitchEnable. PerAppProxyMode.off " + app));
  test_support::RemoveTree(folder);
}

// The engine cannot be opened: "excludeSelfWFP" and "killSwitchDisable"
// answer their errors and change no filter, so the policy stays in force.
TEST_F(KillSwitchChannelTest, AnEngineThatCannotBeOpenedAnswersTheirErrors) {
  test_support::ConsoleSession client(Debugged());
  ASSERT_TRUE(client.started()) << client.failure();
  ASSERT_EQ(client.Call("mvutils killSwitchEnable {\"mode\":\"PerAppProxyMode.off\"}"),
            Done("killSwitchEnable"));
  const std::vector<std::wstring> policy = Sorted(OwnFilterNames());

  Fault(kWfpEngineOpen, 1);
  EXPECT_EQ(client.Call("mvutils excludeSelfWFP"),
            Failed("excludeSelfWFP", "KILL_SWITCH_SELF", "Can't add self rule"));
  Fault(kWfpEngineOpen, 1);
  EXPECT_EQ(client.Call("mvutils killSwitchDisable"),
            Failed("killSwitchDisable", "KILL_SWITCH_DISABLE", "Cant disable Kill Switch"));
  EXPECT_EQ(Sorted(OwnFilterNames()), policy);
  ASSERT_EQ(client.Finish(), 0u);
  const std::vector<std::wstring> lines = client.DebugLines();
  EXPECT_EQ(std::count(lines.begin(), lines.end(),
                       L"C++: Failed to open WFP engine. Error: 2150760449"),  // 0x80320001
            2);
}

}  // namespace
}  // namespace mvutils_test
