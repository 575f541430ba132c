// The stand-in engine decides as Microsoft documents the filter engine:
// conditions grouped by field, the weights the engine assigns, the walk
// across sublayers with its write right, the ALE layers' timing, existing
// flows, IPv6, the enumeration template, dynamic sessions and restarts.
#include <winsock2.h>
#include <ws2tcpip.h>
#include <windows.h>

#include <fwpmu.h>

#include <gtest/gtest.h>
#include <test_support/wine_paths.h>
#include <win_constants/sdk_constants.h>
#include <win_resources/scoped_handles.h>
#include <win_resources/scoped_wfp.h>

#include <map>
#include <string>
#include <vector>

#include "engine_fixture.h"

namespace wfp = win_constants::wfp;

namespace mvutils_test {
namespace {

using win_resources::ScopedWfpEngine;
using win_resources::ScopedWfpMemory;

// Sublayer keys that differ in their last byte only. Their order comes from the weights given in
// SetUp, not from the keys.
constexpr GUID kHeavy = {
    0x4d1c7a20, 0x1e2b, 0x4f6a, {0x9c, 0x11, 0x70, 0x2e, 0x5a, 0x10, 0x01, 0x01}};
constexpr GUID kMiddle = {
    0x4d1c7a20, 0x1e2b, 0x4f6a, {0x9c, 0x11, 0x70, 0x2e, 0x5a, 0x10, 0x01, 0x02}};
constexpr GUID kLight = {
    0x4d1c7a20, 0x1e2b, 0x4f6a, {0x9c, 0x11, 0x70, 0x2e, 0x5a, 0x10, 0x01, 0x03}};

// A condition of a test filter: a port, a protocol or a remote prefix.
struct Cond {
  // Decides which of the other members Add reads; the ones for other fields stay 0 and are
  // ignored. It points at a constant, so a Cond can be copied freely.
  const GUID* field;
  uint16_t port = 0;
  uint8_t protocol = 0;
  uint32_t address = 0;
  uint32_t mask = 0;
};
Cond RemotePort(uint16_t port) { return {&wfp::kConditionIpRemotePort, port}; }
Cond Protocol(uint8_t protocol) { return {&wfp::kConditionIpProtocol, 0, protocol}; }
// Address and mask are in host byte order, as Ipv4 returns them.
Cond Remote(uint32_t address, uint32_t mask) {
  return {&wfp::kConditionIpRemoteAddress, 0, 0, address, mask};
}

// The tests fill this by position, as in {name, conditions, block, sublayer, layer, weight type,
// weight, flags}. Inserting or moving a member changes the meaning of those lists, in places
// without a compile error.
struct TestFilter {
  std::wstring name;
  std::vector<Cond> conditions;
  bool block = false;
  GUID sublayer{};  // zero: the universal sublayer
  GUID layer{};     // zero: the IPv4 flow-established layer
  FWP_DATA_TYPE weight_type = FWP_UINT64;
  uint64_t weight = 0;  // FWP_UINT64 value, or the FWP_UINT8 range
  uint32_t flags = 0;
};

// The engine's answer; the new filter's id in *id.
DWORD Add(const TestFilter& wanted, UINT64* id = nullptr, HANDLE engine = nullptr) {
  // Opened only when the caller passes no engine. It closes on return, which leaves the filter in
  // place because that session is not dynamic. To tie a filter to a dynamic session, the caller
  // passes that session's handle.
  ScopedWfpEngine own;
  if (engine == nullptr) {
    DWORD status =
        FwpmEngineOpen0(nullptr, win_constants::kRpcAuthnWinNt, nullptr, nullptr, own.receive());
    if (status != 0) return status;
    engine = own.get();
  }
  std::vector<FWPM_FILTER_CONDITION0> records(wanted.conditions.size());
  // Sized in full before the loop, because records keep pointers to its elements and growth would
  // move them. Elements for conditions that are not prefixes stay unused.
  std::vector<FWP_V4_ADDR_AND_MASK> masks(wanted.conditions.size());
  for (size_t i = 0; i < wanted.conditions.size(); ++i) {
    const Cond& from = wanted.conditions[i];
    FWPM_FILTER_CONDITION0& to = records[i];
    to.fieldKey = *from.field;
    to.matchType = FWP_MATCH_EQUAL;
    if (*from.field == wfp::kConditionIpRemotePort) {
      to.conditionValue.type = FWP_UINT16;
      to.conditionValue.uint16 = from.port;
    } else if (*from.field == wfp::kConditionIpProtocol) {
      to.conditionValue.type = FWP_UINT8;
      to.conditionValue.uint8 = from.protocol;
    } else {
      // Reached for any field other than the port and the protocol, so a new kind of Cond needs
      // its own branch above.
      masks[i] = {from.address, from.mask};
      to.conditionValue.type = FWP_V4_ADDR_MASK;
      to.conditionValue.v4AddrMask = &masks[i];
    }
  }
  std::wstring name = wanted.name;
  uint64_t weight = wanted.weight;
  FWPM_FILTER0 filter{};
  filter.displayData.name = name.data();
  filter.flags = wanted.flags;
  filter.layerKey = wanted.layer == GUID{} ? wfp::kLayerAleFlowEstablishedV4 : wanted.layer;
  filter.subLayerKey = wanted.sublayer;
  filter.weight.type = wanted.weight_type;
  // FWP_UINT64 passes the weight by address and FWP_UINT8 by value. For FWP_EMPTY neither is set,
  // and the engine works out the weight from the conditions.
  if (wanted.weight_type == FWP_UINT64) filter.weight.uint64 = &weight;
  if (wanted.weight_type == FWP_UINT8) filter.weight.uint8 = static_cast<UINT8>(wanted.weight);
  filter.numFilterConditions = static_cast<UINT32>(records.size());
  filter.filterCondition = records.empty() ? nullptr : records.data();
  filter.action.type = wanted.block ? FWP_ACTION_BLOCK : FWP_ACTION_PERMIT;
  // The id is written through the caller's pointer, which may be null when the test does not need
  // it.
  return FwpmFilterAdd0(engine, &filter, nullptr, id);
}

uint32_t Ipv4(const char* text) {
  IN_ADDR address{};
  InetPtonA(AF_INET, text, &address);
  return ntohl(address.S_un.S_addr);
}

// An outbound flow to a documentation address no seeded filter names.
WfpStandInFlow FlowTo(uint8_t protocol, const char* remote, uint16_t port) {
  // Zeroing leaves the flow as a new IPv4 one, not at boot and with no application, interface or
  // opening stamp. Tests set those members only where they matter.
  WfpStandInFlow flow{};
  flow.protocol = protocol;
  flow.remote_address = Ipv4(remote);
  flow.remote_port = port;
  return flow;
}

WfpStandInVerdict Judge(const WfpStandInFlow& flow) {
  WfpStandInVerdict verdict{};
  EXPECT_EQ(0u, WfpStandInEvaluateFlow(&flow, &verdict));
  return verdict;
}

// Marks a moment in the engine's filter history. A flow whose opened_at points to the stamp counts
// as opened then, so take it before the change under test.
WfpStandInPolicyStamp StampNow() {
  WfpStandInPolicyStamp stamp{};
  EXPECT_EQ(0u, WfpStandInGetPolicyStamp(&stamp));
  return stamp;
}

// Gives every test three sublayers whose walk order is known: heavy, then middle, then light. A
// fatal failure in SetUp keeps the test body from running.
class EngineRowsTest : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    ASSERT_EQ(0u, AddSublayer(kHeavy, L"Rows heavy", 0xC000));
    ASSERT_EQ(0u, AddSublayer(kMiddle, L"Rows middle", 0x7000));
    ASSERT_EQ(0u, AddSublayer(kLight, L"Rows light", 0x1000));
    // Makes the three sublayers part of the starting state, so ResetEngine keeps them between
    // rows. Without this, the first reset would remove them and later filters would name sublayers
    // that do not exist.
    BeginHere();
  }
};

// FWPM_FILTER0, filterCondition: consecutive conditions on one field are
// ORed, different fields ANDed.
TEST_F(EngineRowsTest, ConsecutiveConditionsOnOneFieldAreAlternatives) {
  // The two ports stand side by side and form one group, so the filter reads (8443 or 9443) and
  // TCP.
  ASSERT_EQ(0u, Add({L"Rows block 8443 or 9443 over TCP",
                     {RemotePort(8443), RemotePort(9443), Protocol(6)},
                     true,
                     kHeavy}));
  // The first two rows meet one alternative each. The third fails on the port and the fourth, UDP,
  // on the protocol, which shows that the two groups are both required.
  const struct {
    uint8_t protocol;
    uint16_t port;
    bool blocked;
  } rows[] = {{6, 8443, true}, {6, 9443, true}, {6, 7443, false}, {17, 8443, false}};
  for (const auto& row : rows) {
    SCOPED_TRACE(testing::Message() << int{row.protocol} << " port " << row.port);
    EXPECT_EQ(row.blocked, !Judge(FlowTo(row.protocol, "203.0.113.80", row.port)).permitted);
  }
  // Separated by another field, the same field starts a new group: both
  // ports at once, which no flow has.
  ResetEngine();
  // The protocol between the ports makes three groups: 8443 and TCP and 9443. The flow to 8443
  // fails the third, so the block does not act.
  ASSERT_EQ(
      0u,
      Add({L"Rows split groups", {RemotePort(8443), Protocol(6), RemotePort(9443)}, true, kHeavy}));
  EXPECT_TRUE(Judge(FlowTo(6, "203.0.113.80", 8443)).permitted);
}

// Filter Weight Assignment: FWP_UINT64 as is; FWP_EMPTY in [0, 2^60); an
// FWP_UINT8 range in the four high bits above the generated low 60.
TEST_F(EngineRowsTest, EnumerationGivesTheWeightTheEngineAssigned) {
  // The rows come in pairs for the comparisons below: one field against two, a /24 against a /16,
  // and a range against an empty weight on the same condition.
  const struct {
    const wchar_t* name;
    FWP_DATA_TYPE type;
    uint64_t weight;
    std::vector<Cond> conditions;
  } rows[] = {
      {L"Rows exact", FWP_UINT64, 0x123456789ull, {RemotePort(8443)}},
      {L"Rows empty one field", FWP_EMPTY, 0, {RemotePort(8443)}},
      {L"Rows empty two fields", FWP_EMPTY, 0, {RemotePort(8443), Protocol(6)}},
      {L"Rows empty /24", FWP_EMPTY, 0, {Remote(Ipv4("203.0.113.0"), 0xFFFFFF00)}},
      {L"Rows empty /16", FWP_EMPTY, 0, {Remote(Ipv4("203.0.0.0"), 0xFFFF0000)}},
      {L"Rows range 9", FWP_UINT8, 9, {RemotePort(8443)}},
  };
  for (const auto& row : rows) {
    // All are permits in one sublayer, so only the conditions and the requested weight differ
    // between them.
    TestFilter filter{row.name, row.conditions, false, kLight};
    filter.weight_type = row.type;
    filter.weight = row.weight;
    ASSERT_EQ(0u, Add(filter));
  }
  // Keyed by name, which works because the names of the rows are unique. Seeded filters land here
  // too and are not looked up.
  std::map<std::wstring, uint64_t> effective;
  ScopedWfpEngine engine;
  ASSERT_EQ(0u, FwpmEngineOpen0(nullptr, win_constants::kRpcAuthnWinNt, nullptr, nullptr,
                                engine.receive()));
  HANDLE enumeration = nullptr;
  ASSERT_EQ(0u, FwpmFilterCreateEnumHandle0(engine.get(), nullptr, &enumeration));
  for (;;) {
    ScopedWfpMemory<FWPM_FILTER0*> page;
    UINT32 count = 0;
    ASSERT_EQ(0u, FwpmFilterEnum0(engine.get(), enumeration, 100, page.receive(), &count));
    for (UINT32 i = 0; i < count; ++i) {
      const FWPM_FILTER0& filter = *page.get()[i];
      // effectiveWeight is what the engine assigned; weight would only repeat what was asked for.
      // The type is checked before the pointer is followed.
      ASSERT_EQ(FWP_UINT64, filter.effectiveWeight.type) << "every filter has a 64-bit weight";
      effective[filter.displayData.name] = *filter.effectiveWeight.uint64;
    }
    // A page shorter than the 100 asked for is the last one.
    if (count < 100) break;
  }
  FwpmFilterDestroyEnumHandle0(engine.get(), enumeration);
  // Shifting out four bits leaves 0x0FFFFFFFFFFFFFFF, which is 2^60 - 1. It serves both as the
  // upper limit of a generated weight and as the mask for the low 60 bits.
  constexpr uint64_t kAutoMax = ~uint64_t{0} >> 4;  // FWPM_AUTO_WEIGHT_MAX
  EXPECT_EQ(0x123456789ull, effective[L"Rows exact"]);
  for (const wchar_t* name :
       {L"Rows empty one field", L"Rows empty two fields", L"Rows empty /24", L"Rows empty /16"}) {
    EXPECT_LE(effective[name], kAutoMax) << testing::PrintToString(std::wstring(name));
  }
  // Only the order is checked, not the numbers, so the way generated weights are computed may
  // change as long as it keeps this rule.
  EXPECT_GT(effective[L"Rows empty two fields"], effective[L"Rows empty one field"])
      << "a filter that checks more weighs more";
  // The longer prefix is the more specific condition and must win over the shorter one.
  EXPECT_GT(effective[L"Rows empty /24"], effective[L"Rows empty /16"]);
  // With the low 60 bits masked off, range 9 leaves 0x9000000000000000.
  EXPECT_EQ(uint64_t{9} << 60, effective[L"Rows range 9"] & ~kAutoMax);
  EXPECT_EQ(effective[L"Rows empty one field"], effective[L"Rows range 9"] & kAutoMax)
      << "the low 60 bits as for an empty weight";
}

// Filter Arbitration: the walk across sublayers carries the action and its
// write right. Within a sublayer the heaviest matching filter decides.
TEST_F(EngineRowsTest, TheSublayerWalkCarriesTheActionAndItsWriteRight) {
  // On a permit this flag takes away the write right, so lighter sublayers can no longer turn it
  // into a block. A permit without it is soft.
  const uint32_t kHard = wfp::kFilterFlagClearActionRight;
  // In the first row the heavy sublayer permits softly, the middle one permits and clears the
  // right, and the light one's block then changes nothing. The second row leaves out the hard
  // permit, and the same block wins. In the last row all three filters share a sublayer with
  // weights 30, 20 and 10, so only the first of them has a say.
  const struct {
    const char* label;
    std::vector<TestFilter> filters;
    bool permitted;
    // Checked as well as the outcome, since two permits in one row would otherwise be
    // indistinguishable.
    const wchar_t* decider;
  } rows[] = {
      {"soft permit, lighter hard permit, lighter block: the hard permit holds",
       {{L"Rows soft permit", {RemotePort(8443)}, false, kHeavy},
        {L"Rows hard permit", {RemotePort(8443)}, false, kMiddle, {}, FWP_UINT64, 0, kHard},
        {L"Rows block", {RemotePort(8443)}, true, kLight}},
       true,
       L"Rows hard permit"},
      {"soft permit, lighter block",
       {{L"Rows soft permit", {RemotePort(8443)}, false, kHeavy},
        {L"Rows block", {RemotePort(8443)}, true, kLight}},
       false,
       L"Rows block"},
      {"hard permit, lighter block",
       {{L"Rows hard permit", {RemotePort(8443)}, false, kHeavy, {}, FWP_UINT64, 0, kHard},
        {L"Rows block", {RemotePort(8443)}, true, kLight}},
       true,
       L"Rows hard permit"},
      {"block, lighter hard permit: a block is final",
       {{L"Rows block", {RemotePort(8443)}, true, kHeavy},
        {L"Rows hard permit", {RemotePort(8443)}, false, kLight, {}, FWP_UINT64, 0, kHard}},
       false,
       L"Rows block"},
      {"one sublayer: the heavier soft permit decides, the lighter filters are skipped",
       {{L"Rows soft permit", {RemotePort(8443)}, false, kMiddle, {}, FWP_UINT64, 30},
        {L"Rows hard permit", {RemotePort(8443)}, false, kMiddle, {}, FWP_UINT64, 20, kHard},
        {L"Rows block", {RemotePort(8443)}, true, kMiddle, {}, FWP_UINT64, 10}},
       true,
       L"Rows soft permit"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.label);
    // The rows use the same port and sublayers, so filters left from one row would take part in
    // the next. The reset keeps the sublayers.
    ResetEngine();
    for (const TestFilter& filter : row.filters) ASSERT_EQ(0u, Add(filter));
    // The address is one that no seeded filter names, so the verdict comes from the row's filters
    // alone.
    WfpStandInVerdict verdict = Judge(FlowTo(17, "203.0.113.80", 8443));
    EXPECT_EQ(row.permitted, verdict.permitted != FALSE);
    // Building a std::wstring makes this compare the text and not the pointers.
    EXPECT_EQ(std::wstring(row.decider), verdict.filter_name);
  }
}

// ALE Layers: FLOW_ESTABLISHED is met after the TCP handshake, and for other
// protocols right after AUTH_CONNECT; AUTH_CONNECT before anything leaves.
TEST_F(EngineRowsTest, WhenADecisionAppliesFollowsTheLayer) {
  // The first two rows differ only in the protocol and the first and third only in the layer, so
  // each pair isolates one cause. The last row shows that a TCP permit has effect from the first
  // packet, because the handshake was never held up.
  const struct {
    const char* label;
    GUID layer;
    bool block;
    uint8_t protocol;
    uint32_t applies;
  } rows[] = {
      {"TCP block at flow-established", wfp::kLayerAleFlowEstablishedV4, true, 6,
       kWfpAfterHandshake},
      {"UDP block at flow-established", wfp::kLayerAleFlowEstablishedV4, true, 17,
       kWfpFromFirstPacket},
      {"TCP block at connect", wfp::kLayerAleAuthConnectV4, true, 6, kWfpFromFirstPacket},
      {"TCP permit at flow-established", wfp::kLayerAleFlowEstablishedV4, false, 6,
       kWfpFromFirstPacket},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.label);
    ResetEngine();
    // The weight stays 0, which is enough because it is the only filter the test has in this
    // sublayer.
    TestFilter filter{L"Rows timing", {RemotePort(8443)}, row.block, kHeavy, row.layer};
    ASSERT_EQ(0u, Add(filter));
    WfpStandInVerdict verdict = Judge(FlowTo(row.protocol, "203.0.113.80", 8443));
    EXPECT_EQ(!row.block, verdict.permitted != FALSE);
    EXPECT_EQ(row.applies, verdict.applies);
  }
  ResetEngine();
  // The control case: with the test's filters gone, nothing matches this flow, so the verdicts
  // above came from them.
  EXPECT_EQ(uint32_t{kWfpNoFilterApplies}, Judge(FlowTo(6, "203.0.113.80", 8443)).applies);
}

// ALE Stateful Filtering and Re-authorization: a permitted flow's later
// packets pass; only a filter change at AUTH_CONNECT, where the flow was
// authorized, makes the engine judge it again, and only there.
TEST_F(EngineRowsTest, AFlowOpenedBeforeAPolicyChange) {
  WfpStandInFlow flow = FlowTo(6, "203.0.113.80", 8443);
  // The flow keeps a pointer to this stamp, so it must live as long as the flow is judged. Every
  // filter change below is newer than it.
  const WfpStandInPolicyStamp opened = StampNow();
  flow.opened_at = &opened;
  WfpStandInVerdict verdict = Judge(flow);
  EXPECT_TRUE(verdict.permitted);
  EXPECT_EQ(uint32_t{kWfpExistingFlowKept}, verdict.applies);

  // With no layer given, this goes to the flow-established layer, which the open flow has already
  // passed.
  ASSERT_EQ(0u, Add({L"Rows late block", {RemotePort(8443)}, true, kHeavy}));
  verdict = Judge(flow);
  EXPECT_TRUE(verdict.permitted) << "a block at flow-established never meets an existing flow";
  EXPECT_EQ(uint32_t{kWfpExistingFlowKept}, verdict.applies);

  TestFilter connect{
      L"Rows connect block", {RemotePort(8443)}, true, kHeavy, wfp::kLayerAleAuthConnectV4};
  // The same port and sublayer as the late block, but at the connect layer. The layer alone makes
  // the difference between the kept flow above and the refused one below.
  ASSERT_EQ(0u, Add(connect));
  verdict = Judge(flow);
  EXPECT_FALSE(verdict.permitted);
  EXPECT_EQ(uint32_t{kWfpAtReauthorization}, verdict.applies);
  // Naming the connect filter shows that the re-authorization, and not the late block, refused the
  // flow.
  EXPECT_EQ(std::wstring(L"Rows connect block"), verdict.filter_name);

  // A change at AUTH_CONNECT that no longer matches: re-authorized and kept.
  ResetEngine();
  // The late block is added again although it matches the flow. If re-authorization looked at the
  // flow-established layer too, the flow would be refused here.
  ASSERT_EQ(0u, Add({L"Rows late block", {RemotePort(8443)}, true, kHeavy}));
  // Port 9443 keeps the filter from matching the flow to 8443; adding it is still a change at the
  // connect layer and triggers the new judgement.
  connect.conditions = {RemotePort(9443)};
  ASSERT_EQ(0u, Add(connect));
  verdict = Judge(flow);
  EXPECT_TRUE(verdict.permitted);
  EXPECT_EQ(uint32_t{kWfpAtReauthorization}, verdict.applies);
}

// IPv6 flows meet the IPv6 layers, where no IPv4 filter acts.
TEST_F(EngineRowsTest, AnIpv6FlowMeetsOnlyTheIpv6Layers) {
  ASSERT_EQ(0u, Add({L"Rows v4 block", {RemotePort(8443)}, true, kHeavy}));
  WfpStandInFlow flow{};
  // The family selects the layers and the address member that apply. The IPv4 address member stays
  // 0.
  flow.family = kWfpStandInIpv6;
  flow.protocol = 6;
  flow.remote_port = 8443;
  IN6_ADDR address{};
  // InetPtonA returns 1 only for valid text, so a mistyped address stops the test here instead of
  // judging an all-zero one.
  ASSERT_EQ(1, InetPtonA(AF_INET6, "2001:db8::80", &address));
  // The 16 bytes are copied as they are, in network order; unlike the IPv4 address, they are not
  // converted.
  memcpy(flow.remote_address6, &address, sizeof(flow.remote_address6));
  WfpStandInVerdict verdict = Judge(flow);
  EXPECT_TRUE(verdict.permitted);
  // Tells apart a permit for lack of any filter from a permit that some filter decided.
  EXPECT_EQ(uint32_t{kWfpNoFilterApplies}, verdict.applies);
  // Repeats the port, action and sublayer of the IPv4 block, so the layer is the only reason that
  // this one acts.
  TestFilter v6{
      L"Rows v6 block", {RemotePort(8443)}, true, kHeavy, wfp::kLayerAleFlowEstablishedV6};
  ASSERT_EQ(0u, Add(v6));
  verdict = Judge(flow);
  EXPECT_FALSE(verdict.permitted);
  EXPECT_EQ(std::wstring(L"Rows v6 block"), verdict.filter_name);
}

// FWPM_FILTER_ENUM_TEMPLATE0: its fields restrict the enumeration, and what
// is not modelled is refused.
TEST_F(EngineRowsTest, TheEnumerationTemplateRestrictsOrIsRefused) {
  ASSERT_EQ(0u, Add({L"Rows permit 1", {RemotePort(8443)}, false, kLight, {}, FWP_UINT64, 5}));
  ASSERT_EQ(0u, Add({L"Rows block 2", {RemotePort(8443)}, true, kLight, {}, FWP_UINT64, 7}));
  TestFilter connect{
      L"Rows connect", {RemotePort(8443)}, false, kLight, wfp::kLayerAleAuthConnectV4};
  // By far the heaviest of the four, yet expected last in the unsorted listing, which shows that
  // such a listing follows the order of adding and not the weight.
  connect.weight = 0xFFFFFFFFFFFFFF00ull;
  ASSERT_EQ(0u, Add(connect));
  TestFilter boottime{L"Rows boot-time", {RemotePort(8443)}, true};
  // An ordinary enumeration leaves boot-time filters out; they appear only when a flag asks for
  // them.
  boottime.flags = wfp::kFilterFlagBoottime;
  boottime.weight = 3;
  ASSERT_EQ(0u, Add(boottime));

  ScopedWfpEngine engine;
  ASSERT_EQ(0u, FwpmEngineOpen0(nullptr, win_constants::kRpcAuthnWinNt, nullptr, nullptr,
                                engine.receive()));
  // The names enumerated with t that begin with "Rows ", in order; the
  // creation's result in *status.
  auto names = [&](const FWPM_FILTER_ENUM_TEMPLATE0& t, DWORD* status) {
    std::vector<std::wstring> found;
    HANDLE enumeration = nullptr;
    *status = FwpmFilterCreateEnumHandle0(engine.get(), &t, &enumeration);
    // Without an enumeration there is nothing to read or to destroy. The refused shapes below rely
    // on this early return.
    if (*status != 0) return found;
    for (;;) {
      ScopedWfpMemory<FWPM_FILTER0*> page;
      UINT32 count = 0;
      EXPECT_EQ(0u, FwpmFilterEnum0(engine.get(), enumeration, 100, page.receive(), &count));
      for (UINT32 i = 0; i < count; ++i) {
        std::wstring name = page.get()[i]->displayData.name;
        // The engine also holds seeded filters, so only the test's own names are kept, in the
        // order in which they came.
        if (name.rfind(L"Rows ", 0) == 0) found.push_back(name);
      }
      if (count < 100) break;
    }
    EXPECT_EQ(0u, FwpmFilterDestroyEnumHandle0(engine.get(), enumeration));
    return found;
  };
  using Names = std::vector<std::wstring>;
  FWPM_FILTER_ENUM_TEMPLATE0 all{};
  // The mask must be set even for a full listing, since a zeroed template asks for no action at
  // all. The templates below start as copies of this one.
  all.actionMask = 0xFFFFFFFF;
  DWORD status = 0;
  EXPECT_EQ((Names{L"Rows permit 1", L"Rows block 2", L"Rows connect"}), names(all, &status));

  FWPM_FILTER_ENUM_TEMPLATE0 t = all;
  t.layerKey = wfp::kLayerAleFlowEstablishedV4;
  // The layer leaves out "Rows connect". Sorting then puts the others by falling weight, 7, 5 and
  // 3, with the boot-time filter included by the second flag.
  t.flags = FWP_FILTER_ENUM_FLAG_SORTED | FWP_FILTER_ENUM_FLAG_INCLUDE_BOOTTIME;
  EXPECT_EQ((Names{L"Rows block 2", L"Rows permit 1", L"Rows boot-time"}), names(t, &status));
  t.flags = FWP_FILTER_ENUM_FLAG_BOOTTIME_ONLY;
  EXPECT_EQ((Names{L"Rows boot-time"}), names(t, &status));
  // Starts again from the full template, so the layer and flags of the previous step do not narrow
  // this one.
  t = all;
  t.actionMask = 0;
  EXPECT_EQ(Names{}, names(t, &status)) << "no action bit asked for, none returned";
  GUID provider = kHeavy;
  t = all;
  t.providerKey = &provider;
  EXPECT_EQ(Names{}, names(t, &status)) << "no filter belongs to a provider";
  // An empty list could also mean a refused template. Status 0 shows that the enumeration with the
  // provider key was accepted and simply matched nothing.
  EXPECT_EQ(0u, status);

  // Well formed in itself, so the row that uses it is refused for having conditions and not for a
  // bad one.
  FWPM_FILTER_CONDITION0 condition{};
  condition.fieldKey = wfp::kConditionIpRemotePort;
  condition.matchType = FWP_MATCH_EQUAL;
  condition.conditionValue.type = FWP_UINT16;
  condition.conditionValue.uint16 = 8443;
  // Each row spoils one property of a valid template and gives the exact code expected for it.
  const struct {
    const char* label;
    // A plain function pointer suffices because the lambdas capture nothing. The condition is
    // passed to all of them, though only the last uses it.
    void (*shape)(FWPM_FILTER_ENUM_TEMPLATE0&, FWPM_FILTER_CONDITION0*);
    DWORD expected;
  } refused[] = {
      {"unknown flag",
       [](FWPM_FILTER_ENUM_TEMPLATE0& t, FWPM_FILTER_CONDITION0*) { t.flags = 0x100; },
       static_cast<DWORD>(FWP_E_INVALID_FLAGS)},
      {"unknown enumeration type",
       [](FWPM_FILTER_ENUM_TEMPLATE0& t, FWPM_FILTER_CONDITION0*) {
         t.enumType = FWP_FILTER_ENUM_TYPE_MAX;
       },
       static_cast<DWORD>(FWP_E_INVALID_ENUMERATOR)},
      {"callouts without a callout key",
       [](FWPM_FILTER_ENUM_TEMPLATE0& t, FWPM_FILTER_CONDITION0*) {
         t.actionMask = FWP_ACTION_FLAG_CALLOUT;
       },
       static_cast<DWORD>(FWP_E_NULL_POINTER)},
      {"conditions, which are not modelled",
       [](FWPM_FILTER_ENUM_TEMPLATE0& t, FWPM_FILTER_CONDITION0* c) {
         t.numFilterConditions = 1;
         t.filterCondition = c;
       },
       static_cast<DWORD>(ERROR_NOT_SUPPORTED)},
  };
  for (const auto& row : refused) {
    SCOPED_TRACE(row.label);
    // A fresh copy for each row, so that one row's invalid member does not cause the next row's
    // refusal.
    t = all;
    row.shape(t, &condition);
    // The list is not needed; the call is made for the creation status it stores.
    names(t, &status);
    EXPECT_EQ(row.expected, status);
  }
}

// Object Management: a session ends when its process ends, and a dynamic
// session's objects go with it.
TEST_F(EngineRowsTest, ADynamicSessionEndsWithItsProcess) {
  // The fixture has to be a separate program, because the rule under test is about a process that
  // ends without closing its session. It is expected beside the test executable.
  std::wstring fixture = test_support::ExecutableDir() + L"dynamic_session_fixture.exe";
  // Quoted so that a folder with blanks stays one argument. CreateProcessW may write to the
  // command line, so it gets this string's own buffer and not a literal.
  std::wstring command = L"\"" + fixture + L"\"";
  STARTUPINFOW startup{};
  startup.cb = sizeof(startup);
  PROCESS_INFORMATION process{};
  ASSERT_TRUE(CreateProcessW(fixture.c_str(), command.data(), nullptr, nullptr, FALSE, 0, nullptr,
                             nullptr, &startup, &process))
      << "CreateProcessW of the fixture failed with Windows code " << GetLastError();
  // Starts as a failure, so the check below cannot pass if the exit code is never read.
  DWORD code = 1;
  {
    // Closed on every path, and before the filters are read.
    win_resources::ScopedHandle fixture_process(process.hProcess);
    win_resources::ScopedHandle fixture_thread(process.hThread);
    // Waits for at most 30 seconds. A fixture that hangs fails the test here instead of blocking
    // the run.
    ASSERT_EQ(WAIT_OBJECT_0, WaitForSingleObject(fixture_process.get(), 30000));
    GetExitCodeProcess(fixture_process.get(), &code);
  }
  // Code 1 means that the fixture could not open the engine, and 2 that the engine refused the
  // filter. Without this check the test would pass even if no filter had ever existed.
  ASSERT_EQ(0u, code) << "the fixture could not add its dynamic filter";
  // Looks only at what was added since the test began, so the fixture's filter shows up here if
  // the engine kept it.
  for (const FilterView& filter : AddedFilters()) {
    EXPECT_NE(std::wstring(L"Dynamic session fixture permit"), filter.name)
        << "the filter outlived its session's process";
  }
}

// Object Management: a restart removes static and dynamic filters, keeps
// persistent ones; boot-time filters act at boot and go once the engine has
// started.
TEST_F(EngineRowsTest, ARestartKeepsOnlyPersistentFilters) {
  constexpr GUID kKept = {
      0x4d1c7a20, 0x1e2b, 0x4f6a, {0x9c, 0x11, 0x70, 0x2e, 0x5a, 0x10, 0x01, 0x04}};
  // Stays open across the restart on purpose: its filter must be there to be removed, and its
  // stale handle is tried afterwards.
  ScopedWfpEngine dynamic;
  FWPM_SESSION0 session{};
  session.flags = wfp::kSessionFlagDynamic;
  ASSERT_EQ(0u, FwpmEngineOpen0(nullptr, win_constants::kRpcAuthnWinNt, nullptr, &session,
                                dynamic.receive()));
  // The handle is passed so that the filter belongs to the dynamic session. Without it, Add would
  // use a session of its own and the filter would be static.
  ASSERT_EQ(0u, Add({L"Rows dynamic", {RemotePort(8443)}, true}, nullptr, dynamic.get()));
  ASSERT_EQ(0u, Add({L"Rows static", {RemotePort(8443)}, true}));
  {
    // Lives in its own block so that this handle is closed before the restart.
    ScopedWfpEngine statics;
    ASSERT_EQ(0u, FwpmEngineOpen0(nullptr, win_constants::kRpcAuthnWinNt, nullptr, nullptr,
                                  statics.receive()));
    std::wstring name = L"Rows kept sublayer";
    FWPM_SUBLAYER0 kept{};
    kept.subLayerKey = kKept;
    kept.displayData.name = name.data();
    // A persistent filter needs a sublayer that is persistent too, which is why the static
    // sublayers from SetUp will not do for the filter below.
    kept.flags = wfp::kSublayerFlagPersistent;
    kept.weight = 0xD000;
    ASSERT_EQ(0u, FwpmSubLayerAdd0(statics.get(), &kept, nullptr));
  }
  // Each filter from here on has its own port: 9443 is the persistent one and 7443 the boot-time
  // one, while 8443 covers the static and dynamic ones. The flows at the end tell them apart by
  // it.
  TestFilter persistent{L"Rows persistent", {RemotePort(9443)}, true, kKept};
  persistent.flags = wfp::kFilterFlagPersistent;
  ASSERT_EQ(0u, Add(persistent));
  TestFilter boottime{L"Rows boot-time", {RemotePort(7443)}, true};
  boottime.flags = wfp::kFilterFlagBoottime;
  ASSERT_EQ(0u, Add(boottime));

  WfpStandInRestartReport report{};
  // Also makes what the restart left the new starting state. Otherwise TearDown would report the
  // removed static filters of other software as deleted by the test.
  RestartEngineHere(&report);
  // At least one, because the engine may hold static filters of other software as well. The two
  // counts below are exact.
  EXPECT_GE(report.static_filters_removed, 1);
  EXPECT_EQ(1, report.dynamic_filters_removed);
  EXPECT_EQ(1, report.boottime_filters_until_start);
  std::vector<std::wstring> left;
  // Lists the whole engine rather than the added filters: after the restart the survivor belongs
  // to the starting state and would not count as added.
  for (const FilterView& filter : ListFilters()) {
    if (filter.name.rfind(L"Rows ", 0) == 0) left.push_back(filter.name);
  }
  EXPECT_EQ(std::vector<std::wstring>{L"Rows persistent"}, left);
  // The raw handle is closed directly to see the engine's answer; the restart has already ended
  // the session behind it.
  EXPECT_EQ(static_cast<DWORD>(ERROR_INVALID_HANDLE), FwpmEngineClose0(dynamic.get()))
      << "a handle from before the restart is no longer valid";

  // Port 9443 is blocked once the engine runs but not yet at boot, and 7443 the other way round.
  // Port 8443 is open again because both of its filters, the static and the dynamic one, went with
  // the restart.
  const struct {
    uint16_t port;
    bool at_boot;
    bool permitted;
  } rows[] = {{9443, false, false},
              {9443, true, true},
              {7443, true, false},
              {7443, false, true},
              {8443, false, true}};
  for (const auto& row : rows) {
    SCOPED_TRACE(testing::Message() << "port " << row.port << (row.at_boot ? " at boot" : ""));
    WfpStandInFlow flow = FlowTo(6, "203.0.113.80", row.port);
    // Chooses the phase the flow is judged in: boot, where the boot-time filters act, or the
    // running engine.
    flow.at_boot = row.at_boot;
    EXPECT_EQ(row.permitted, Judge(flow).permitted != FALSE);
  }
}

}  // namespace
}  // namespace mvutils_test
