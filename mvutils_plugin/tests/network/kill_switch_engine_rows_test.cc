// What the engine's documented rules make of the kill switch, among the
// seeded filters of other software: condition groups, other sublayers'
// blocks and hard permits, the flow-established layer's timing, flows that
// were open before the enable, and an engine restart.
#include <winsock2.h>
#include <ws2tcpip.h>
#include <windows.h>

#include <fwpmu.h>

#include <gtest/gtest.h>
#include <platform/module_path.h>
#include <test_support/wine_paths.h>
#include <win_constants/sdk_constants.h>

#include <set>
#include <string>
#include <vector>

#include "engine_fixture.h"
#include "network/kill_switch.h"

namespace wfp = win_constants::wfp;

namespace mvutils_test {
namespace {

constexpr wchar_t kOff[] = L"PerAppProxyMode.off";
constexpr wchar_t kExclude[] = L"PerAppProxyMode.exclude";
constexpr wchar_t kInclude[] = L"PerAppProxyMode.include";

constexpr GUID kHeavier = {
    0x6a3e9b14, 0x52c0, 0x4e8d, {0xb1, 0x07, 0x3c, 0x44, 0x9e, 0x20, 0x02, 0x01}};
constexpr GUID kLighter = {
    0x6a3e9b14, 0x52c0, 0x4e8d, {0xb1, 0x07, 0x3c, 0x44, 0x9e, 0x20, 0x02, 0x02}};
constexpr GUID kLightest = {
    0x6a3e9b14, 0x52c0, 0x4e8d, {0xb1, 0x07, 0x3c, 0x44, 0x9e, 0x20, 0x02, 0x03}};

uint32_t Ipv4(const char* text) {
  IN_ADDR address{};
  InetPtonA(AF_INET, text, &address);
  return ntohl(address.S_un.S_addr);
}

struct Traffic {
  const wchar_t* app;  // null: the test's "other" application
  uint8_t protocol;
  const char* remote;
  uint16_t port;
};

class KillSwitchEngineRowsTest : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    folder_ = test_support::MakeTempDir(L"engine-rows");
    listed_ = folder_ + L"listed.exe";
    other_ = folder_ + L"other.exe";
    for (const std::wstring& path : {listed_, other_}) {
      HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
      ASSERT_NE(INVALID_HANDLE_VALUE, file);
      CloseHandle(file);
    }
    ASSERT_EQ(0u, AddSublayer(kHeavier, L"Engine rows heavier", 0x9800));
    ASSERT_EQ(0u, AddSublayer(kLighter, L"Engine rows lighter", 0x4000));
    ASSERT_EQ(0u, AddSublayer(kLightest, L"Engine rows lightest", 0x0800));
    BeginHere();
  }
  void TearDown() override {
    EngineTest::TearDown();
    test_support::RemoveTree(folder_);
  }

  WfpStandInVerdict Judge(const Traffic& traffic, const WfpStandInPolicyStamp* opened = nullptr) {
    std::wstring app = traffic.app == nullptr ? other_ : traffic.app;
    WfpStandInFlow flow{};
    flow.app_path = app.c_str();
    flow.protocol = traffic.protocol;
    flow.remote_address = Ipv4(traffic.remote);
    flow.remote_port = traffic.port;
    flow.local_interface = 0;
    flow.opened_at = opened;
    WfpStandInVerdict verdict{};
    EXPECT_EQ(0u, WfpStandInEvaluateFlow(&flow, &verdict));
    return verdict;
  }

  std::wstring folder_;
  std::wstring listed_;
  std::wstring other_;
};

// The field of a condition as the fixture writes it ("IP_REMOTE_PORT=53").
std::wstring FieldOf(const std::wstring& condition) {
  return condition.substr(0, condition.find(L'='));
}

// Consecutive conditions on one field are ORed, so a filter of ours (or of
// the seed) with two of them would let more out than its name says. None has.
TEST_F(KillSwitchEngineRowsTest, NoFilterHoldsTwoConditionsOnOneField) {
  const struct {
    const wchar_t* mode;
    std::vector<std::wstring> sites;
  } modes[] = {{kOff, {}}, {kExclude, {L"203.0.113.7/24"}}, {kInclude, {}}};
  for (const auto& mode : modes) {
    SCOPED_TRACE(testing::PrintToString(std::wstring(mode.mode)));
    ResetEngine();
    ASSERT_TRUE(mvutils::EnableKillSwitch({listed_}, mode.mode, mode.sites).ok());
    size_t ours = 0;
    for (const FilterView& filter : ListFilters()) {
      std::set<std::wstring> fields;
      for (const std::wstring& condition : filter.conditions) {
        EXPECT_TRUE(fields.insert(FieldOf(condition)).second)
            << testing::PrintToString(filter.name) << " has two conditions on "
            << testing::PrintToString(FieldOf(condition));
      }
      ours +=
          filter.name.rfind(L"Mirovel V2 ", 0) == 0 && filter.sublayer == wfp::kSublayerUniversal;
    }
    EXPECT_GE(ours, 4u);
  }
}

// Every permit of ours is a filter's permit, which is soft: a block of other
// software for the same flow in any other sublayer, heavier or lighter,
// overrides each of them.
TEST_F(KillSwitchEngineRowsTest, ABlockInAnotherSublayerOverridesEachOfOurPermits) {
  const std::wstring self = platform::GetModulePath();
  const std::wstring listed = listed_;
  const struct {
    const char* label;
    const wchar_t* mode;
    Traffic traffic;
    const wchar_t* our_permit;
  } permits[] = {
      {"self", kOff, {self.c_str(), 6, "198.18.0.10", 443}, L"Mirovel V2 Allow Self"},
      {"LAN", kOff, {nullptr, 6, "10.1.2.3", 445}, L"Mirovel V2 Allow IP 10.0.0.0/8"},
      {"DNS", kOff, {nullptr, 17, "198.18.0.53", 53}, L"Mirovel V2 Allow Port 53"},
      {"listed application", kExclude, {listed.c_str(), 6, "198.18.0.10", 443}, nullptr},
      {"site",
       kExclude,
       {nullptr, 6, "203.0.113.9", 443},
       L"Mirovel V2 Allow Site IP 203.0.113.0/24"},
  };
  for (const auto& permit : permits) {
    for (const GUID* sublayer : {&kHeavier, &kLighter}) {
      SCOPED_TRACE(testing::Message()
                   << permit.label << (sublayer == &kHeavier ? ", heavier" : ", lighter"));
      ResetEngine();
      ASSERT_TRUE(mvutils::EnableKillSwitch({listed_}, permit.mode, {L"203.0.113.7/24"}).ok());
      WfpStandInVerdict before = Judge(permit.traffic);
      ASSERT_TRUE(before.permitted);
      if (permit.our_permit != nullptr) {
        EXPECT_EQ(std::wstring(permit.our_permit), before.filter_name);
      }
      ForeignFilter block;
      block.name = L"Engine rows foreign block";
      block.sublayer = *sublayer;
      block.block = true;
      block.remote_port = permit.traffic.port;
      ASSERT_EQ(0u, AddForeignFilter(block));
      WfpStandInVerdict after = Judge(permit.traffic);
      EXPECT_FALSE(after.permitted);
      EXPECT_EQ(std::wstring(L"Engine rows foreign block"), after.filter_name);
    }
  }
}

// A hard permit of other software takes over from our soft permits and
// outlives our blocks: the seeded endpoint shield (a heavier sublayer) keeps
// remote administration open through the kill switch, and a lighter
// sublayer's hard permit now keeps a flow that our permit let through from a
// lightest sublayer's block.
TEST_F(KillSwitchEngineRowsTest, ForeignHardPermitsAndTheKillSwitch) {
  ASSERT_TRUE(mvutils::EnableKillSwitch({}, kOff, {}).ok());
  WfpStandInVerdict admin = Judge({nullptr, 6, "198.18.0.10", 3389});
  EXPECT_TRUE(admin.permitted) << "the seeded hard permit for port 3389";
  EXPECT_EQ(0u, std::wstring(admin.filter_name).rfind(L"Contoso Endpoint Shield Allow", 0))
      << testing::PrintToString(std::wstring(admin.filter_name));
  EXPECT_FALSE(Judge({nullptr, 6, "198.18.0.10", 3390}).permitted);

  const Traffic lan = {nullptr, 6, "192.168.1.20", 8080};
  ForeignFilter hard;
  hard.name = L"Engine rows lighter hard permit";
  hard.sublayer = kLighter;
  hard.flags = wfp::kFilterFlagClearActionRight;
  hard.remote_port = lan.port;
  ForeignFilter block;
  block.name = L"Engine rows lightest block";
  block.sublayer = kLightest;
  block.block = true;
  block.remote_port = lan.port;
  ASSERT_EQ(0u, AddForeignFilter(block));
  EXPECT_FALSE(Judge(lan).permitted) << "our soft LAN permit yields to the block";
  ASSERT_EQ(0u, AddForeignFilter(hard));
  WfpStandInVerdict verdict = Judge(lan);
  EXPECT_TRUE(verdict.permitted);
  EXPECT_EQ(std::wstring(L"Engine rows lighter hard permit"), verdict.filter_name);
}

// Our filters sit at ALE_FLOW_ESTABLISHED_V4 (by design): a blocked TCP
// connection's handshake leaves before the block applies, other protocols are
// stopped at their first packet, and a flow opened before the enable is
// never judged again (the engine re-authorizes only at AUTH_CONNECT).
TEST_F(KillSwitchEngineRowsTest, WhatTheFlowEstablishedLayerMeansForTheKillSwitch) {
  const Traffic tcp = {nullptr, 6, "198.18.0.10", 443};
  const Traffic udp = {nullptr, 17, "198.18.0.10", 443};
  const WfpStandInPolicyStamp before_enable = [] {
    WfpStandInPolicyStamp stamp{};
    EXPECT_EQ(0u, WfpStandInGetPolicyStamp(&stamp));
    return stamp;
  }();
  ASSERT_TRUE(mvutils::EnableKillSwitch({}, kOff, {}).ok());
  WfpStandInVerdict verdict = Judge(tcp);
  EXPECT_FALSE(verdict.permitted);
  EXPECT_EQ(uint32_t{kWfpAfterHandshake}, verdict.applies);
  verdict = Judge(udp);
  EXPECT_FALSE(verdict.permitted);
  EXPECT_EQ(uint32_t{kWfpFromFirstPacket}, verdict.applies);
  for (const Traffic& existing : {tcp, udp}) {
    verdict = Judge(existing, &before_enable);
    EXPECT_TRUE(verdict.permitted) << "an open flow keeps flowing after the enable";
    EXPECT_EQ(uint32_t{kWfpExistingFlowKept}, verdict.applies);
  }
}

// Our filters are static, not persistent: an engine restart (a reboot) takes
// the whole policy away, and traffic leaves freely until the client enables
// the kill switch again. Other software's persistent filters stay.
TEST_F(KillSwitchEngineRowsTest, ARestartLeavesNothingOfThePolicy) {
  ASSERT_TRUE(mvutils::EnableKillSwitch({listed_}, kExclude, {L"203.0.113.7/24"}).ok());
  const Traffic outside = {nullptr, 6, "198.18.0.10", 443};
  ASSERT_FALSE(Judge(outside).permitted);
  size_t persistent_before = 0;
  for (const FilterView& filter : ListFilters()) {
    persistent_before += (filter.flags & wfp::kFilterFlagPersistent) != 0;
  }
  ASSERT_GT(persistent_before, 0u) << "the seed holds persistent filters";

  WfpStandInRestartReport report{};
  RestartEngineHere(&report);
  EXPECT_TRUE(OwnFilterNames().empty());
  EXPECT_EQ(static_cast<int64_t>(persistent_before), report.persistent_filters_kept);
  for (const FilterView& filter : ListFilters()) {
    EXPECT_NE(0u, filter.flags & wfp::kFilterFlagPersistent) << testing::PrintToString(filter.name);
  }
  WfpStandInVerdict verdict = Judge(outside);
  EXPECT_TRUE(verdict.permitted);
  EXPECT_EQ(uint32_t{kWfpNoFilterApplies}, verdict.applies);

  ASSERT_TRUE(mvutils::EnableKillSwitch({listed_}, kExclude, {L"203.0.113.7/24"}).ok());
  EXPECT_FALSE(Judge(outside).permitted) << "in force again once the client enables it";
}

}  // namespace
}  // namespace mvutils_test
