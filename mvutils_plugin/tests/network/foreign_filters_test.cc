// The kill switch among other software's filters, as on a real machine: the
// tests' prefix carries a few hundred of them, in several layers and
// sublayers. Ours must leave every one alone, turn the enumeration's pages,
// and reckon with what other sublayers decide.
#include <windows.h>

#include <fwpmu.h>

#include <gtest/gtest.h>
#include <win_constants/sdk_constants.h>
#include <win_resources/scoped_wfp.h>

#include <algorithm>
#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "engine_fixture.h"
#include "network/kill_switch.h"
#include "network/wfp_filters.h"

namespace wfp = win_constants::wfp;

namespace mvutils_test {
namespace {

constexpr wchar_t kOff[] = L"PerAppProxyMode.off";

// Sublayers of other software, heavier and lighter than the universal one
// (0x8000).
constexpr GUID kHeavierSublayer = {
    0x1b6e0c51, 0x7d42, 0x4c1e, {0x9a, 0x33, 0x51, 0x0d, 0x6f, 0x21, 0x88, 0x01}};
constexpr GUID kLighterSublayer = {
    0x1b6e0c51, 0x7d42, 0x4c1e, {0x9a, 0x33, 0x51, 0x0d, 0x6f, 0x21, 0x88, 0x02}};
constexpr GUID kNoSuchSublayer = {
    0x1b6e0c51, 0x7d42, 0x4c1e, {0x9a, 0x33, 0x51, 0x0d, 0x6f, 0x21, 0x88, 0x03}};

std::wstring SelfPath() {
  wchar_t buffer[MAX_PATH];
  return std::wstring(buffer, GetModuleFileNameW(nullptr, buffer, MAX_PATH));
}

std::vector<FilterView> ForeignFilters() {
  std::vector<FilterView> foreign;
  for (FilterView& filter : ListFilters()) {
    bool own =
        filter.sublayer == wfp::kSublayerUniversal && filter.name.rfind(L"Mirovel V2 ", 0) == 0;
    if (!own) foreign.push_back(filter);
  }
  return foreign;
}

std::set<std::wstring> KeysOf(const std::vector<FilterView>& filters) {
  std::set<std::wstring> keys;
  for (const FilterView& filter : filters) {
    wchar_t text[40];
    StringFromGUID2(filter.key, text, 40);
    keys.insert(text);
  }
  return keys;
}

class ForeignFiltersTest : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    ASSERT_EQ(0u, AddSublayer(kHeavierSublayer, L"Other VPN client", 0x9000));
    ASSERT_EQ(0u, AddSublayer(kLighterSublayer, L"Parental filter", 0x1000));
    BeginHere();
  }
};

// The tests' prefix is prepared by stand_ins/fwpuclnt/prepare-test-prefix.
TEST_F(ForeignFiltersTest, TheEngineHoldsAMachinesWorthOfOtherSoftware) {
  std::vector<FilterView> foreign = ForeignFilters();
  std::set<std::wstring> sublayers;
  std::set<std::wstring> layers;
  for (const FilterView& filter : foreign) {
    wchar_t text[40];
    StringFromGUID2(filter.sublayer, text, 40);
    sublayers.insert(text);
    StringFromGUID2(filter.layer, text, 40);
    layers.insert(text);
  }
  EXPECT_GE(foreign.size(), 300u) << "the engine lacks the seeded filters of other software; run "
                                     "stand_ins/fwpuclnt/prepare-test-prefix on the test prefix";
  EXPECT_GE(sublayers.size(), 4u);
  EXPECT_GE(layers.size(), 3u);
  auto named = [&](const wchar_t* name, bool universal) {
    return std::any_of(foreign.begin(), foreign.end(), [&](const FilterView& filter) {
      return filter.name == name && (filter.sublayer == wfp::kSublayerUniversal) == universal;
    });
  };
  EXPECT_TRUE(named(L"mirovel v2 allow self", true)) << "our prefix in other letter case";
  EXPECT_TRUE(named(L"Mirovel V2 Allow Self", false)) << "our name in another sublayer";
}

// A filter named exactly like ours but in another sublayer, or in the
// universal sublayer but differing from our prefix in letter case or by a
// character, belongs to someone else, through every operation.
TEST_F(ForeignFiltersTest, NamesLikeOursThatAreNotOursAreLeftAlone) {
  const struct {
    const wchar_t* name;
    GUID sublayer;
    bool block;
  } lookalikes[] = {
      {L"Mirovel V2 Allow Self", kHeavierSublayer, false},
      {L"Mirovel V2 Block Protocol TCP", kLighterSublayer, true},
      {L"Mirovel V2 Allow Self", kNoSuchSublayer, false},
      {L"mirovel v2 allow self", wfp::kSublayerUniversal, false},
      {L"MIROVEL V2 BLOCK Protocol UDP", wfp::kSublayerUniversal, true},
      {L"Mirovel V2", wfp::kSublayerUniversal, false},
      {L"Mirovel V2Allow Self", wfp::kSublayerUniversal, false},
      {L"", wfp::kSublayerUniversal, false},
  };
  size_t added = 0;
  for (const auto& lookalike : lookalikes) {
    ForeignFilter filter;
    filter.name = lookalike.name;
    filter.sublayer = lookalike.sublayer;
    filter.block = lookalike.block;
    filter.remote_port = 9;  // discard: no flow of the tests
    DWORD status = AddForeignFilter(filter);
    if (lookalike.sublayer == kNoSuchSublayer) {
      EXPECT_EQ(static_cast<DWORD>(FWP_E_SUBLAYER_NOT_FOUND), status);
    } else {
      EXPECT_EQ(0u, status) << testing::PrintToString(std::wstring(lookalike.name));
      ++added;
    }
  }
  const std::set<std::wstring> foreign = KeysOf(ForeignFilters());
  ASSERT_EQ(added, AddedFilters().size());

  struct Step {
    const char* label;
    bool (*run)();
    size_t own_after;
  } steps[] = {
      {"exclude self", [] { return mvutils::ExcludeSelfWfp().ok(); }, 2},
      {"enable", [] { return mvutils::EnableKillSwitch({}, kOff, {}).ok(); },
       VpnAdapterLuid() != 0 ? 11u : 10u},
      {"exclude self again", [] { return mvutils::ExcludeSelfWfp().ok(); },
       VpnAdapterLuid() != 0 ? 11u : 10u},
      {"disable", [] { return mvutils::DisableKillSwitch().ok(); }, 0},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.label);
    EXPECT_TRUE(step.run());
    EXPECT_EQ(step.own_after, OwnFilters().size());
    EXPECT_EQ(foreign, KeysOf(ForeignFilters()));
  }
}

// What a permit of ours achieves against other sublayers. Within the universal
// sublayer the self permit's weight (the largest) decides. Across sublayers
// every filter's block overrides a permit, since a filter's permit is soft: a
// block of other software anywhere else stops the client, and only a permit
// that cleared its action right (a hard permit), in a heavier sublayer,
// outlives our blocks.
TEST_F(ForeignFiltersTest, WhatOurPermitsCanAndCannotOverride) {
  const std::wstring other_app = SelfPath() + L".other.exe";
  CloseHandle(CreateFileW(other_app.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr));
  const Flow https = {6, "8.8.8.8", 443, 0};
  struct Case {
    const char* label;
    const wchar_t* name;
    GUID sublayer;
    bool block;
    uint64_t weight;
    uint32_t flags;
    bool for_other_app;  // else the flow is the client's own
    bool permitted;
    bool decided_by_foreign;  // else by a filter of ours
  } cases[] = {
      {"block in a heavier sublayer beats the self permit", L"Other Block 443", kHeavierSublayer,
       true, 0, 0, false, false, true},
      {"block in a lighter sublayer beats the self permit too", L"Parental Block 443",
       kLighterSublayer, true, 0, 0, false, false, true},
      {"in the universal sublayer the self permit's weight wins", L"Other Block 443",
       wfp::kSublayerUniversal, true, 0xFFFFFFFFFFFFFFFEull, 0, false, true, false},
      {"a soft permit in a heavier sublayer does not beat our block", L"Other Allow 443",
       kHeavierSublayer, false, 0, 0, true, false, false},
      {"a hard permit in a heavier sublayer escapes the kill switch", L"Other Allow 443",
       kHeavierSublayer, false, 0, wfp::kFilterFlagClearActionRight, true, true, true},
      {"a hard permit in a lighter sublayer comes too late", L"Parental Allow 443",
       kLighterSublayer, false, 0, wfp::kFilterFlagClearActionRight, true, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    ResetEngine();
    ASSERT_TRUE(mvutils::EnableKillSwitch({}, kOff, {}).ok());
    ForeignFilter filter;
    filter.name = c.name;
    filter.sublayer = c.sublayer;
    filter.block = c.block;
    filter.weight = c.weight;
    filter.flags = c.flags;
    filter.remote_port = 443;
    ASSERT_EQ(0u, AddForeignFilter(filter));
    WfpStandInVerdict verdict = Evaluate(https, c.for_other_app ? other_app : SelfPath());
    EXPECT_EQ(c.permitted, verdict.permitted != FALSE);
    const std::wstring decider = verdict.filter_name;
    if (c.decided_by_foreign) {
      EXPECT_EQ(c.name, decider);
      EXPECT_TRUE(verdict.sublayer == c.sublayer);
    } else {
      EXPECT_EQ(0u, decider.rfind(L"Mirovel V2 ", 0)) << testing::PrintToString(decider);
      EXPECT_TRUE(verdict.sublayer == wfp::kSublayerUniversal);
    }
  }
  DeleteFileW(other_app.c_str());
}

// The delete walk fetches pages of 100 and fetches again after a full page.
// With our filters last, at the engine's page boundaries, every one of them
// goes and nothing else does, with exactly the fetches that need.
TEST_F(ForeignFiltersTest, TheDeleteWalkTurnsPagesAtTheirBoundaries) {
  const struct {
    size_t ours;
    int64_t beyond_boundary;  // the engine's total, relative to a multiple of 100
  } rows[] = {{99, -1}, {100, 0}, {101, 1}};
  for (const auto& row : rows) {
    SCOPED_TRACE(testing::Message() << row.ours << " of ours");
    ResetEngine();
    const size_t before = ListFilters().size();
    int64_t boundary = 100;
    while (boundary + row.beyond_boundary < static_cast<int64_t>(before + row.ours)) {
      boundary += 100;
    }
    const size_t total = static_cast<size_t>(boundary + row.beyond_boundary);
    for (size_t i = before + row.ours; i < total; ++i) {
      AddRawFilter(L"Filler " + std::to_wstring(i), 9);
    }
    for (size_t i = 0; i < row.ours; ++i) {
      AddRawFilter(L"Mirovel V2 Allow Port " + std::to_wstring(1000 + i), 9);
    }
    ASSERT_EQ(total, ListFilters().size());
    ASSERT_EQ(row.ours, OwnFilters().size());

    const WfpStandInAccounting start = Accounting();
    win_resources::ScopedWfpEngine engine;
    ASSERT_TRUE(mvutils::OpenFilterEngine(engine).ok());
    ASSERT_TRUE(engine);
    EXPECT_TRUE(
        mvutils::DeleteOwnFilters(engine.get(), wfp::kSublayerUniversal, mvutils::kFilterNamePrefix)
            .ok());
    const WfpStandInAccounting end = Accounting();
    EXPECT_EQ(total / 100 + 1, end.calls[kWfpFilterEnum] - start.calls[kWfpFilterEnum]);
    EXPECT_EQ(row.ours, end.calls[kWfpFilterDeleteById] - start.calls[kWfpFilterDeleteById]);
    EXPECT_TRUE(OwnFilters().empty());
    EXPECT_EQ(total - row.ours, ListFilters().size());
  }
}

}  // namespace
}  // namespace mvutils_test
