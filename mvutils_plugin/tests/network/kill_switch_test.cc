// The kill switch and split tunnel against the stand-in engine: the filter
// sets of each mode, what traffic they let out, and what is left after any
// engine call fails.
#include <windows.h>

#include <gtest/gtest.h>
#include <platform/path_helpers.h>
#include <test_support/wine_paths.h>

#include <string>
#include <vector>

#include "engine_fixture.h"
#include "network/kill_switch.h"

namespace mvutils_test {
namespace {

constexpr wchar_t kOff[] = L"PerAppProxyMode.off";
constexpr wchar_t kExclude[] = L"PerAppProxyMode.exclude";
constexpr wchar_t kInclude[] = L"PerAppProxyMode.include";

std::wstring SelfPath() {
  wchar_t buffer[MAX_PATH];
  return std::wstring(buffer, GetModuleFileNameW(nullptr, buffer, MAX_PATH));
}
std::wstring ServicePath() { return platform::ParentFolder(SelfPath()) + L"\\mvservice.exe"; }

// The local permits for everyone (or, with a suffix, for one application).
std::vector<std::wstring> LocalPermitNames(const std::wstring& suffix) {
  std::vector<std::wstring> names;
  for (const wchar_t* text : {L"IP 10.0.0.0/8", L"IP 192.168.0.0/16", L"IP 172.16.0.0/12",
                              L"IP 127.0.0.1/8", L"IP 172.19.0.0/30", L"Port 53"}) {
    names.push_back(std::wstring(L"Mirovel V2 Allow ") + text + suffix);
  }
  if (VpnAdapterLuid() != 0)
    names.push_back(L"Mirovel V2 Allow VPN Interface MirovelVpn2" + suffix);
  return names;
}

std::vector<std::wstring> OffModeNames() {
  std::vector<std::wstring> names = {L"Mirovel V2 Allow Self", L"Mirovel V2 Allow Self"};
  for (const std::wstring& name : LocalPermitNames(L"")) names.push_back(name);
  names.push_back(L"Mirovel V2 Block Protocol TCP");
  names.push_back(L"Mirovel V2 Block Protocol UDP");
  return names;
}

std::vector<std::wstring> IncludeAppNames(const std::wstring& app) {
  std::vector<std::wstring> names = LocalPermitNames(L" App " + app);
  names.push_back(L"Mirovel V2 Block Protocol TCP App " + app);
  names.push_back(L"Mirovel V2 Block Protocol UDP App " + app);
  return names;
}

class KillSwitchTest : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    folder_ = test_support::MakeTempDir(L"killswitch");
    app_ = folder_ + L"a.exe";
    HANDLE file = CreateFileW(app_.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    ASSERT_NE(INVALID_HANDLE_VALUE, file);
    CloseHandle(file);
  }
  void TearDown() override {
    EngineTest::TearDown();
    test_support::RemoveTree(folder_);
  }

  std::wstring folder_;
  std::wstring app_;  // an existing file, named by its full path
};

TEST_F(KillSwitchTest, OffModeFilterSetIsExact) {
  ASSERT_TRUE(mvutils::EnableKillSwitch({app_}, kOff, {L"203.0.113.7/24"}).ok());
  struct Expected {
    const wchar_t* name;
    uint64_t weight;
    bool block;
    std::wstring condition;
  };
  std::vector<Expected> expected = {
      {L"Mirovel V2 Allow Self", ~0ull, false, L"ALE_APP_ID=" + AppIdText(SelfPath())},
      {L"Mirovel V2 Allow Self", ~0ull, false, L"ALE_APP_ID=" + AppIdText(ServicePath())},
      {L"Mirovel V2 Allow IP 10.0.0.0/8", 1000, false, L"IP_REMOTE_ADDRESS=10.0.0.0/8"},
      {L"Mirovel V2 Allow IP 192.168.0.0/16", 1000, false, L"IP_REMOTE_ADDRESS=192.168.0.0/16"},
      {L"Mirovel V2 Allow IP 172.16.0.0/12", 1000, false, L"IP_REMOTE_ADDRESS=172.16.0.0/12"},
      {L"Mirovel V2 Allow IP 127.0.0.1/8", 1000, false, L"IP_REMOTE_ADDRESS=127.0.0.1/8"},
      {L"Mirovel V2 Allow IP 172.19.0.0/30", 1000, false, L"IP_LOCAL_ADDRESS=172.19.0.0/30"},
      {L"Mirovel V2 Allow Port 53", 1000, false, L"IP_REMOTE_PORT=53"},
  };
  if (VpnAdapterLuid() != 0) {
    expected.push_back({L"Mirovel V2 Allow VPN Interface MirovelVpn2", 1000, false,
                        L"IP_LOCAL_INTERFACE=" + std::to_wstring(VpnAdapterLuid())});
  }
  expected.push_back({L"Mirovel V2 Block Protocol TCP", 0, true, L"IP_PROTOCOL=6"});
  expected.push_back({L"Mirovel V2 Block Protocol UDP", 0, true, L"IP_PROTOCOL=17"});

  std::vector<FilterView> filters = OwnFilters();
  ASSERT_EQ(expected.size(), filters.size());
  for (size_t i = 0; i < expected.size(); ++i) {
    SCOPED_TRACE(expected[i].name);
    EXPECT_EQ(expected[i].name, filters[i].name);
    EXPECT_EQ(expected[i].weight, filters[i].weight);
    EXPECT_EQ(expected[i].block, filters[i].block);
    EXPECT_EQ(std::vector<std::wstring>{expected[i].condition}, filters[i].conditions);
  }
}

TEST_F(KillSwitchTest, EachModeLeavesItsFilterSet) {
  std::vector<std::wstring> exclude = OffModeNames();
  exclude.push_back(L"Mirovel V2 Allow App " + app_);
  exclude.push_back(L"Mirovel V2 Allow Site IP 203.0.113.0/24");
  std::vector<std::wstring> second_only = OffModeNames();
  second_only.push_back(L"Mirovel V2 Allow App " + app_);
  std::vector<std::wstring> include = {L"Mirovel V2 Allow Self", L"Mirovel V2 Allow Self"};
  for (const std::wstring& name : IncludeAppNames(app_)) include.push_back(name);
  const std::vector<std::wstring> self_only = {L"Mirovel V2 Allow Self", L"Mirovel V2 Allow Self"};

  struct Case {
    const char* label;
    std::vector<std::wstring> apps;
    std::wstring mode;
    bool result;
    std::vector<std::wstring> names;
  } cases[] = {
      {"off ignores apps and sites", {app_}, kOff, true, OffModeNames()},
      {"exclude: app and parsable site", {app_}, kExclude, true, exclude},
      {"include: one resolvable app", {L"nosuchapp.exe", app_}, kInclude, true, include},
      {"include without apps", {}, kInclude, true, self_only},
      {"mode in other letter case", {app_}, L"perappproxymode.off", false, {}},
      {"unknown mode", {}, L"", false, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    EXPECT_EQ(c.result,
              mvutils::EnableKillSwitch(c.apps, c.mode, {L"203.0.113.7/24", L"bad"}).ok());
    EXPECT_EQ(c.names, OwnFilterNames());
  }
}

TEST_F(KillSwitchTest, EnablingAgainReplacesTheWholeSet) {
  AddRawFilter(L"Other Vendor Allow", 80);
  ASSERT_TRUE(mvutils::EnableKillSwitch({app_}, kInclude, {}).ok());
  ASSERT_TRUE(mvutils::EnableKillSwitch({}, kOff, {}).ok());
  ASSERT_TRUE(mvutils::EnableKillSwitch({}, kOff, {}).ok());
  EXPECT_EQ(OffModeNames(), OwnFilterNames());
  // Self rules again replace only the two self permits.
  ASSERT_TRUE(mvutils::ExcludeSelfWfp().ok());
  ASSERT_TRUE(mvutils::ExcludeSelfWfp().ok());
  std::vector<std::wstring> names = OwnFilterNames();
  EXPECT_EQ(OffModeNames().size(), names.size());
  EXPECT_EQ(2, std::count(names.begin(), names.end(), L"Mirovel V2 Allow Self"));
  ASSERT_TRUE(mvutils::DisableKillSwitch().ok());
  EXPECT_TRUE(OwnFilters().empty());
  ASSERT_TRUE(mvutils::DisableKillSwitch().ok()) << "nothing to remove is success";
  // Filters of other software are never touched (those the test began with
  // are checked by the fixture).
  ASSERT_EQ(1u, AddedFilters().size());
  EXPECT_EQ(L"Other Vendor Allow", AddedFilters()[0].name);
}

// Which flows leave the machine, as the engine would decide.
TEST_F(KillSwitchTest, PolicyLetsOnlyTheIntendedTrafficOut) {
  const std::wstring other = folder_ + L"other.exe";
  const uint64_t vpn = VpnAdapterLuid();
  struct Case {
    const char* label;
    std::wstring mode;
    std::wstring app;
    Flow flow;
    bool permitted;
  } cases[] = {
      {"off: TCP to a public address", kOff, other, {6, "8.8.8.8", 443, 0}, false},
      {"off: UDP to a public address", kOff, other, {17, "8.8.8.8", 443, 0}, false},
      {"off: DNS", kOff, other, {17, "8.8.8.8", 53, 0}, true},
      {"off: local network", kOff, other, {6, "192.168.1.5", 445, 0}, true},
      {"off: just outside 172.16/12", kOff, other, {6, "172.32.0.1", 80, 0}, false},
      {"off: ICMP untouched", kOff, other, {1, "8.8.8.8", 0, 0}, true},
      {"off: the client itself", kOff, SelfPath(), {6, "8.8.8.8", 443, 0}, true},
      {"off: the service", kOff, ServicePath(), {17, "8.8.8.8", 443, 0}, true},
      {"exclude: listed app anywhere", kExclude, app_, {6, "8.8.8.8", 443, 0}, true},
      {"exclude: listed site", kExclude, other, {6, "203.0.113.99", 443, 0}, true},
      {"exclude: other traffic", kExclude, other, {6, "8.8.4.4", 443, 0}, false},
      {"include: listed app held", kInclude, app_, {6, "8.8.8.8", 443, 0}, false},
      {"include: listed app's DNS", kInclude, app_, {17, "8.8.8.8", 53, 0}, true},
      {"include: other apps free", kInclude, other, {6, "8.8.8.8", 443, 0}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    ASSERT_TRUE(mvutils::EnableKillSwitch({app_}, c.mode, {L"203.0.113.7/24"}).ok());
    EXPECT_EQ(c.permitted, Permitted(c.flow, c.app));
    if (vpn != 0 && c.mode != kExclude) {
      Flow through_vpn = c.flow;
      through_vpn.interface_luid = vpn;
      EXPECT_TRUE(Permitted(through_vpn, c.app)) << "through the VPN adapter";
    }
  }
  ASSERT_TRUE(mvutils::DisableKillSwitch().ok());
  EXPECT_TRUE(Permitted({6, "8.8.8.8", 443, 0}, other)) << "after disable";
}

// Fails the k-th filter add for every k and checks the end state: before the
// policy is whole the enable fails and leaves nothing; later failures cost
// only the filters that depend on the failed one.
TEST_F(KillSwitchTest, EveryFailedAddEndsInTheDocumentedState) {
  struct Mode {
    std::wstring mode;
    size_t essential;  // adds whose failure fails the enable
  } modes[] = {{kOff, 2 + LocalPermitNames(L"").size() + 2},
               {kExclude, 2 + LocalPermitNames(L"").size() + 2},
               {kInclude, 2}};
  for (const Mode& mode : modes) {
    ASSERT_TRUE(mvutils::EnableKillSwitch({app_}, mode.mode, {L"203.0.113.7/24"}).ok());
    const std::vector<std::wstring> full = OwnFilterNames();
    const size_t app_permits = LocalPermitNames(L"").size();
    for (size_t k = 1; k <= full.size(); ++k) {
      SCOPED_TRACE(testing::Message()
                   << std::string(mode.mode.begin(), mode.mode.end()) << " failing add " << k);
      ResetEngine();
      Fault(kWfpFilterAdd, static_cast<uint32_t>(k));
      bool enabled = mvutils::EnableKillSwitch({app_}, mode.mode, {L"203.0.113.7/24"}).ok();
      std::vector<std::wstring> expected;
      if (k > mode.essential) {
        size_t lost_from = k - 1;
        size_t lost_to = k;  // one past the last filter that goes missing
        if (mode.mode == kInclude) {
          size_t position = k - 1 - mode.essential;  // within the app's filters
          // A failed permit costs the rest of the permits and both blocks; a
          // failed TCP block also costs the UDP block.
          if (position < app_permits || position == app_permits) lost_to = full.size();
        }
        for (size_t i = 0; i < full.size(); ++i) {
          if (i < lost_from || i >= lost_to) expected.push_back(full[i]);
        }
      }
      EXPECT_EQ(k > mode.essential, enabled);
      EXPECT_EQ(expected, OwnFilterNames());
      EXPECT_EQ(0, Outstanding());
    }
    ResetEngine();
  }
}

TEST_F(KillSwitchTest, OtherEngineFailuresDuringEnable) {
  struct Case {
    const char* label;
    WfpStandInFunction function;
    uint32_t nth;
    bool result;
    bool full_set;  // else nothing of ours is left
  } cases[] = {
      {"enable's engine open", kWfpEngineOpen, 1, false, true},  // nothing changed
      {"self rules' engine open", kWfpEngineOpen, 2, false, false},
      {"client identifier", kWfpGetAppIdFromFileName, 1, false, false},
      {"service identifier", kWfpGetAppIdFromFileName, 2, false, false},
      {"app identifier (exclude)", kWfpGetAppIdFromFileName, 3, true, false},
      // The earlier policy could not be cleared: the enable fails and what
      // it left is removed.
      {"first enumeration handle", kWfpFilterCreateEnumHandle, 1, false, false},
      {"first page", kWfpFilterEnum, 1, false, false},
      {"first delete", kWfpFilterDeleteById, 1, false, false},
      // The self permits' own clean-up only logs.
      {"self rules' enumeration", kWfpFilterCreateEnumHandle, 2, true, true},
  };
  ASSERT_TRUE(mvutils::EnableKillSwitch({app_}, kExclude, {}).ok());
  const std::vector<std::wstring> full = OwnFilterNames();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    ResetEngine();
    ASSERT_TRUE(mvutils::EnableKillSwitch({app_}, kExclude, {}).ok());
    Fault(c.function, c.nth);
    EXPECT_EQ(c.result, mvutils::EnableKillSwitch({app_}, kExclude, {}).ok());
    std::vector<std::wstring> names = OwnFilterNames();
    if (c.function == kWfpGetAppIdFromFileName && c.result) {
      // The app's permit is missing: the app stays held to the VPN.
      EXPECT_EQ(full.size() - 1, names.size());
    } else if (c.full_set) {
      EXPECT_EQ(full, names);
    } else {
      EXPECT_TRUE(names.empty());
    }
  }
}

// A failure keeps the step that met it and that step's Windows code up to
// the entry, which alone answers the interface's fixed error.
TEST_F(KillSwitchTest, AFailureCarriesItsStepAndCode) {
  using mvutils::NetworkStep;
  constexpr uint32_t kInjected = 0x80320001;  // what Fault makes a call return
  struct Case {
    const char* label;
    WfpStandInFunction function;  // kWfpFunctionCount: no fault
    uint32_t nth;
    const wchar_t* mode;
    NetworkStep step;
    uint32_t code;
  } cases[] = {
      {"enable's engine open", kWfpEngineOpen, 1, kExclude, NetworkStep::kOpenEngine, kInjected},
      {"first enumeration handle", kWfpFilterCreateEnumHandle, 1, kExclude,
       NetworkStep::kListFilters, kInjected},
      {"first page", kWfpFilterEnum, 1, kExclude, NetworkStep::kListFilters, kInjected},
      {"first delete", kWfpFilterDeleteById, 1, kExclude, NetworkStep::kDeleteFilter, kInjected},
      {"first add", kWfpFilterAdd, 1, kExclude, NetworkStep::kAddFilter, kInjected},
      // The engine is never asked to add a filter whose application has no
      // identifier.
      {"client identifier", kWfpGetAppIdFromFileName, 1, kExclude, NetworkStep::kAddFilter,
       static_cast<uint32_t>(FWP_E_NULL_POINTER)},
      {"unknown mode", kWfpFunctionCount, 0, L"", NetworkStep::kChooseMode,
       static_cast<uint32_t>(ERROR_INVALID_PARAMETER)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    ResetEngine();
    ASSERT_TRUE(mvutils::EnableKillSwitch({app_}, kExclude, {}).ok());
    if (c.function != kWfpFunctionCount) Fault(c.function, c.nth);
    const mvutils::NetworkStatus status = mvutils::EnableKillSwitch({app_}, c.mode, {});
    EXPECT_FALSE(status.ok());
    EXPECT_EQ(c.step, status.failed_step);
    EXPECT_EQ(c.code, status.code);
  }
  ResetEngine();
  ASSERT_TRUE(mvutils::EnableKillSwitch({}, kOff, {}).ok());
  Fault(kWfpFilterDeleteById, 3);
  const mvutils::NetworkStatus disabled = mvutils::DisableKillSwitch();
  EXPECT_EQ(NetworkStep::kDeleteFilter, disabled.failed_step);
  EXPECT_EQ(kInjected, disabled.code);
  EXPECT_TRUE(mvutils::DisableKillSwitch().ok());
  EXPECT_TRUE(mvutils::ExcludeSelfWfp().ok());
  EXPECT_TRUE(mvutils::DisableKillSwitch().ok());
}

// Within one enable each distinct path is handed to the engine until it gives
// the identifier: once when it does, again for the next entry of that path
// when it refused (a passing failure costs one entry its filters, not every
// later one). The next enable asks anew.
TEST_F(KillSwitchTest, OneIdentifierCallPerDistinctPathPerEnable) {
  std::vector<std::wstring> twice = OffModeNames();
  twice.push_back(L"Mirovel V2 Allow App " + app_);
  twice.push_back(L"Mirovel V2 Allow App " + app_);
  std::vector<std::wstring> second_only = OffModeNames();
  second_only.push_back(L"Mirovel V2 Allow App " + app_);
  std::vector<std::wstring> include = {L"Mirovel V2 Allow Self", L"Mirovel V2 Allow Self"};
  for (const std::wstring& name : IncludeAppNames(app_)) include.push_back(name);
  struct Case {
    const char* label;
    std::wstring mode;
    std::vector<std::wstring> apps;
    uint32_t failing_call;  // of the identifier calls, 0 for none
    uint64_t calls;         // the two self permits' included
    std::vector<std::wstring> names;
  } cases[] = {
      {"include: one app, nine filters", kInclude, {app_}, 0, 3, include},
      {"exclude: the same app twice", kExclude, {app_, app_}, 0, 3, twice},
      {"exclude: refused once, asked again", kExclude, {app_, app_}, 3, 4, second_only},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    ResetEngine();
    if (c.failing_call != 0) Fault(kWfpGetAppIdFromFileName, c.failing_call);
    const uint64_t before = Accounting().calls[kWfpGetAppIdFromFileName];
    ASSERT_TRUE(mvutils::EnableKillSwitch(c.apps, c.mode, {}).ok());
    EXPECT_EQ(c.calls, Accounting().calls[kWfpGetAppIdFromFileName] - before);
    EXPECT_EQ(c.names, OwnFilterNames());
  }
  // Nothing is kept: the next enable asks again, and now gets it.
  const uint64_t before = Accounting().calls[kWfpGetAppIdFromFileName];
  ASSERT_TRUE(mvutils::EnableKillSwitch({app_, app_}, kExclude, {}).ok());
  EXPECT_EQ(3u, Accounting().calls[kWfpGetAppIdFromFileName] - before);
  EXPECT_EQ(twice, OwnFilterNames());
}

TEST_F(KillSwitchTest, DisableReportsFiltersItCouldNotRemove) {
  // The blocks go in a first pass (deletes 1 and 2), then everything else.
  // Each pass walks every filter of the engine, ours and other software's, in
  // pages of 100.
  const size_t all = OffModeNames().size();
  const uint32_t pages_per_pass = static_cast<uint32_t>((ListFilters().size() + all) / 100 + 1);
  struct Case {
    const char* label;
    WfpStandInFunction function;
    uint32_t nth;
    bool result;
    size_t left;
  } cases[] = {
      {"engine open", kWfpEngineOpen, 1, false, all},
      {"a delete in the final pass", kWfpFilterDeleteById, 3, false, 1},
      {"final enumeration handle", kWfpFilterCreateEnumHandle, 2, false, all - 2},
      {"final pass's first page", kWfpFilterEnum, pages_per_pass + 1, false, all - 2},
      // What the block pass missed, the final pass takes.
      {"a block's delete", kWfpFilterDeleteById, 1, true, 0},
      {"block pass enumeration", kWfpFilterCreateEnumHandle, 1, true, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    ASSERT_TRUE(mvutils::EnableKillSwitch({}, kOff, {}).ok());
    Fault(c.function, c.nth);
    EXPECT_EQ(c.result, mvutils::DisableKillSwitch().ok());
    EXPECT_EQ(c.left, OwnFilters().size());
    EXPECT_TRUE(mvutils::DisableKillSwitch().ok()) << "a second disable finishes the job";
    EXPECT_TRUE(OwnFilters().empty());
  }
}

// Run with the adapter made for the purpose, the cases above include the
// interface permit; this makes sure they really did.
TEST(VpnAdapterTest, PresentWhenRequired) {
  if (GetEnvironmentVariableW(L"MIROVEL_REQUIRE_VPN_ADAPTER", nullptr, 0) == 0) {
    GTEST_SKIP() << "no VPN adapter made for this run";
  }
  EXPECT_NE(0u, VpnAdapterLuid());
}

}  // namespace
}  // namespace mvutils_test
