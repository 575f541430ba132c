// Winsock 2 must come before windows.h, which the own header includes.
#include <winsock2.h>
#include <ws2tcpip.h>

#include "engine_fixture.h"

#include <iphlpapi.h>
#include <netioapi.h>

#include <fwpmu.h>
#include <platform/client_names.h>
#include <win_constants/sdk_constants.h>
#include <win_resources/scoped_wfp.h>

namespace wfp = win_constants::wfp;

namespace mvutils_test {

namespace {

using win_resources::ScopedWfpEngine;
using win_resources::ScopedWfpMemory;

// The engine as the running test began, for the lists of what it added.
const EngineState* test_start = nullptr;

// The condition fields that get a readable name in FilterView. A field that is absent here is
// still listed, under "?", so a test that compares conditions on a new field needs a row for it.
const struct {
  const GUID* field;
  const wchar_t* name;
} kFieldNames[] = {
    {&wfp::kConditionAleAppId, L"ALE_APP_ID"},
    {&wfp::kConditionIpLocalAddress, L"IP_LOCAL_ADDRESS"},
    {&wfp::kConditionIpRemoteAddress, L"IP_REMOTE_ADDRESS"},
    {&wfp::kConditionIpLocalInterface, L"IP_LOCAL_INTERFACE"},
    {&wfp::kConditionIpLocalPort, L"IP_LOCAL_PORT"},
    {&wfp::kConditionIpRemotePort, L"IP_REMOTE_PORT"},
    {&wfp::kConditionIpProtocol, L"IP_PROTOCOL"},
};

// Writes a condition as field=value, the form the tests compare. The match type is not part of the
// text, so conditions that differ only in it read the same.
std::wstring ConditionText(const FWPM_FILTER_CONDITION0& condition) {
  std::wstring text = L"?";
  for (const auto& named : kFieldNames) {
    if (*named.field == condition.fieldKey) text = named.name;
  }
  const FWP_CONDITION_VALUE0& value = condition.conditionValue;
  switch (value.type) {
    case FWP_UINT8:
      return text + L"=" + std::to_wstring(value.uint8);
    case FWP_UINT16:
      return text + L"=" + std::to_wstring(value.uint16);
    // The union holds 64-bit values by pointer, unlike the 8-bit and 16-bit ones above, hence the
    // dereference.
    case FWP_UINT64:
      return text + L"=" + std::to_wstring(*value.uint64);
    case FWP_V4_ADDR_MASK: {
      uint32_t a = value.v4AddrMask->addr;
      // Counts the leading one bits of the mask. Testing for 32 first keeps the shift below the
      // width of the type.
      int bits = 0;
      while (bits < 32 && (value.v4AddrMask->mask & (0x80000000u >> bits)) != 0) ++bits;
      return text + L"=" + std::to_wstring(a >> 24) + L"." + std::to_wstring((a >> 16) & 255) +
             L"." + std::to_wstring((a >> 8) & 255) + L"." + std::to_wstring(a & 255) + L"/" +
             std::to_wstring(bits);
    }
    case FWP_BYTE_BLOB_TYPE:
      // An application identifier is wide text stored as bytes; it is read up to its terminating
      // NUL.
      return text + L"=" + reinterpret_cast<const wchar_t*>(value.byteBlob->data);
    default:
      // A value type without a case above shows its number instead of being dropped, so the
      // condition still counts in the list.
      return text + L"=type " + std::to_wstring(value.type);
  }
}

}  // namespace

// Reads the engine through a session of its own and copies what it finds, so the views stay valid
// after the engine's memory is freed. Failures are reported with EXPECT, because a function that
// returns a value cannot use ASSERT.
std::vector<FilterView> ListFilters() {
  std::vector<FilterView> filters;
  ScopedWfpEngine engine;
  EXPECT_EQ(0u, FwpmEngineOpen0(nullptr, win_constants::kRpcAuthnWinNt, nullptr, nullptr,
                                engine.receive()));
  HANDLE enumeration = nullptr;
  EXPECT_EQ(0u, FwpmFilterCreateEnumHandle0(engine.get(), nullptr, &enumeration));
  UINT32 count = 0;
  // A full page means there may be more. With 64 filters in all, a second call returns none and
  // ends the loop.
  do {
    ScopedWfpMemory<FWPM_FILTER0*> page;
    // Cleared before each call, so that a failed call ends the loop instead of leaving the
    // previous 64 in place.
    count = 0;
    EXPECT_EQ(0u, FwpmFilterEnum0(engine.get(), enumeration, 64, page.receive(), &count));
    for (UINT32 i = 0; i < count; ++i) {
      const FWPM_FILTER0& filter = *page.get()[i];
      FilterView view;
      view.id = filter.filterId;
      view.key = filter.filterKey;
      view.layer = filter.layerKey;
      view.sublayer = filter.subLayerKey;
      view.name = filter.displayData.name;
      // The weight as it was given, not the one the engine worked out. Any type other than a
      // 64-bit value shows as 0.
      view.weight = filter.weight.type == FWP_UINT64 ? *filter.weight.uint64 : 0;
      view.block = filter.action.type == FWP_ACTION_BLOCK;
      view.flags = filter.flags;
      for (UINT32 c = 0; c < filter.numFilterConditions; ++c) {
        view.conditions.push_back(ConditionText(filter.filterCondition[c]));
      }
      filters.push_back(view);
    }
  } while (count == 64);
  // The enumeration belongs to the session, so it goes before the engine handle closes on return.
  // Left open, it would show in the accounting that TearDown checks.
  FwpmFilterDestroyEnumHandle0(engine.get(), enumeration);
  return filters;
}

// Compares by filter key with the state test_start points to, so a filter with the same name as an
// earlier one still counts as added. Outside a running test, where test_start is null, every
// filter is returned.
std::vector<FilterView> AddedFilters() {
  std::vector<FilterView> added;
  for (FilterView& filter : ListFilters()) {
    if (test_start == nullptr || !test_start->HoldsFilter(filter.key)) added.push_back(filter);
  }
  return added;
}

std::vector<FilterView> OwnFilters() {
  std::vector<FilterView> own;
  for (FilterView& filter : AddedFilters()) {
    // Searching backwards from position 0 can match only at the start, so this is a prefix test.
    if (filter.sublayer == wfp::kSublayerUniversal && filter.name.rfind(L"Mirovel V2 ", 0) == 0) {
      own.push_back(filter);
    }
  }
  return own;
}

std::vector<std::wstring> OwnFilterNames() {
  std::vector<std::wstring> names;
  for (const FilterView& filter : OwnFilters()) names.push_back(filter.name);
  return names;
}

// Gives an empty string when the engine refuses the path, so compare with it only after checking
// that it is not empty.
std::wstring AppIdText(const std::wstring& path) {
  ScopedWfpMemory<FWP_BYTE_BLOB> blob;
  if (FwpmGetAppIdFromFileName0(path.c_str(), blob.receive()) != 0) return L"";
  return reinterpret_cast<const wchar_t*>(blob.get()->data);
}

// Read through the interface table, not through the client's own lookup by
// name, so that a wrong but non-zero value there cannot pass.
uint64_t VpnAdapterLuid() {
  // Looked up once, on the first call, and kept for the life of the process. An adapter added or
  // removed later does not change the answer.
  static const uint64_t luid = [] {
    NET_LUID found{};
    return ConvertInterfaceAliasToLuid(platform::kVpnInterfaceName, &found) == NO_ERROR
               ? found.Value
               : 0;
  }();
  return luid;
}

// Returns the first status that is not 0 and adds nothing in that case. The session is not
// dynamic, so the filter stays after the handle closes here.
DWORD AddForeignFilter(const ForeignFilter& foreign) {
  ScopedWfpEngine engine;
  DWORD status =
      FwpmEngineOpen0(nullptr, win_constants::kRpcAuthnWinNt, nullptr, nullptr, engine.receive());
  if (status != 0) return status;
  std::vector<FWPM_FILTER_CONDITION0> conditions;
  // Adds an equality condition and returns its value for the caller to fill in. The reference
  // points into the vector, so it must be used before anything could move the elements.
  auto append = [&](const GUID& field, FWP_DATA_TYPE type) -> FWP_CONDITION_VALUE0& {
    FWPM_FILTER_CONDITION0 condition{};
    condition.fieldKey = field;
    condition.matchType = FWP_MATCH_EQUAL;
    condition.conditionValue.type = type;
    conditions.push_back(condition);
    return conditions.back().conditionValue;
  };
  // At most two conditions are added, so with this room neither append moves the other's record.
  conditions.reserve(2);
  if (foreign.remote_port != 0) {
    append(wfp::kConditionIpRemotePort, FWP_UINT16).uint16 = foreign.remote_port;
  }
  // Declared outside the branch because the condition only borrows the blob, which must live until
  // the filter has been added.
  ScopedWfpMemory<FWP_BYTE_BLOB> identifier;
  if (!foreign.app.empty()) {
    status = FwpmGetAppIdFromFileName0(foreign.app.c_str(), identifier.receive());
    if (status != 0) return status;
    append(wfp::kConditionAleAppId, FWP_BYTE_BLOB_TYPE).byteBlob = identifier.get();
  }
  // The engine's structure takes the name as a pointer to non-const text and the weight by
  // address, so both are copied into locals that last through the call.
  std::wstring text = foreign.name;
  uint64_t weight = foreign.weight;
  FWPM_FILTER0 filter{};
  filter.displayData.name = text.data();
  filter.flags = foreign.flags;
  filter.layerKey = foreign.layer == GUID{} ? wfp::kLayerAleFlowEstablishedV4 : foreign.layer;
  filter.subLayerKey = foreign.sublayer;
  filter.weight.type = FWP_UINT64;
  filter.weight.uint64 = &weight;
  filter.numFilterConditions = static_cast<UINT32>(conditions.size());
  // With no conditions the filter matches every flow at its layer.
  filter.filterCondition = conditions.empty() ? nullptr : conditions.data();
  filter.action.type = foreign.block ? FWP_ACTION_BLOCK : FWP_ACTION_PERMIT;
  return FwpmFilterAdd0(engine.get(), &filter, nullptr, nullptr);
}

// Leaves the remaining ForeignFilter defaults in place: a permit of weight 0 at the IPv4
// flow-established layer. A failed ASSERT_EQ ends only this function; the calling test runs on,
// marked as failed.
void AddRawFilter(const std::wstring& name, uint16_t port) {
  ForeignFilter filter;
  filter.name = name;
  filter.remote_port = port;
  ASSERT_EQ(0u, AddForeignFilter(filter)) << testing::PrintToString(name);
}

// No flags are set and the session is not dynamic, so the sublayer outlives this call but is not
// persistent.
DWORD AddSublayer(const GUID& key, const std::wstring& name, uint16_t weight) {
  ScopedWfpEngine engine;
  DWORD status =
      FwpmEngineOpen0(nullptr, win_constants::kRpcAuthnWinNt, nullptr, nullptr, engine.receive());
  if (status != 0) return status;
  std::wstring text = name;
  FWPM_SUBLAYER0 sublayer{};
  sublayer.subLayerKey = key;
  sublayer.displayData.name = text.data();
  sublayer.weight = weight;
  return FwpmSubLayerAdd0(engine.get(), &sublayer, nullptr);
}

void EngineTest::SetUp() {
  found_ = EngineState::Read();
  // Filters of ours that an earlier run of the client left stand aside, so
  // that every test begins from none; TearDown puts them back.
  start_ = found_.WithoutOwnFilters();
  // The engine must really be in the starting state before the test body runs, since the lists and
  // the checks in TearDown compare against start_.
  start_.Restore();
  // Points at the member, not at a copy, so a later BeginHere also moves the baseline of
  // AddedFilters.
  test_start = &start_;
  // Taken last, after the reading and restoring above, so the count begins where the test does.
  accounting_at_start_ = Accounting();
}

void EngineTest::TearDown() {
  // Faults go first; one still pending could otherwise fail the calls below that check and restore
  // the engine.
  WfpStandInClearFaults();
  // Read before the engine's state is, so the comparison covers the test's own use of handles and
  // memory.
  WfpStandInAccounting accounting = Accounting();
  EXPECT_EQ(accounting_at_start_.open_engines, accounting.open_engines)
      << "engine handles left open";
  EXPECT_EQ(accounting_at_start_.open_enums, accounting.open_enums)
      << "enumeration handles left open";
  EXPECT_EQ(accounting_at_start_.open_blocks, accounting.open_blocks)
      << "engine memory left unfreed";
  EXPECT_EQ(accounting_at_start_.invalid_frees, accounting.invalid_frees)
      << "memory freed that the engine never gave";
  // Everything the test began with is someone else's.
  EXPECT_EQ(std::vector<std::wstring>{}, start_.FiltersMissingFrom(EngineState::Read()))
      << "filters of other software were deleted";
  // start_ is a member of the fixture, which is destroyed after this, so the pointer must not
  // outlast it.
  test_start = nullptr;
  // Restores found_, not start_, which brings back the filters of ours that SetUp set aside.
  found_.Restore();
}

// Faults are cleared before the restore, which would otherwise be exposed to them. The accounting
// baseline stays, so leaks from before the reset still show in TearDown.
void EngineTest::ResetEngine() {
  WfpStandInClearFaults();
  start_.Restore();
}

// Only start_ moves. found_ keeps the state from before the test, so TearDown still removes what
// the set-up added.
void EngineTest::BeginHere() { start_ = EngineState::Read(); }

void EngineTest::RestartEngineHere(WfpStandInRestartReport* report) {
  ASSERT_EQ(0u, WfpStandInRestartWithReport(report));
  // What the restart took is no test's loss; TearDown restores it all.
  BeginHere();
  // Handles and memory counted before the restart no longer compare with the engine's new counts,
  // so the baseline is taken again.
  accounting_at_start_ = Accounting();
}

// Adds up the three differences: one more engine handle and two more blocks give 3. Invalid frees
// are not part of it; TearDown checks those separately.
int64_t EngineTest::Outstanding() const {
  WfpStandInAccounting now = Accounting();
  return (now.open_engines - accounting_at_start_.open_engines) +
         (now.open_enums - accounting_at_start_.open_enums) +
         (now.open_blocks - accounting_at_start_.open_blocks);
}

// static
WfpStandInAccounting EngineTest::Accounting() {
  WfpStandInAccounting accounting{};
  EXPECT_EQ(0u, WfpStandInGetAccounting(&accounting));
  return accounting;
}

// static
void EngineTest::Fault(WfpStandInFunction function, uint32_t nth, DWORD code) {
  ASSERT_EQ(0u, WfpStandInSetFault(function, nth, code));
}

WfpStandInVerdict Evaluate(const Flow& flow, const std::wstring& app_path) {
  WfpStandInFlow query{};
  // An empty path is passed as null, meaning a flow without an application. The query borrows the
  // string, which lives through the call.
  query.app_path = app_path.empty() ? nullptr : app_path.c_str();
  query.protocol = flow.protocol;
  IN_ADDR address{};
  InetPtonA(AF_INET, flow.remote, &address);
  query.remote_address = ntohl(address.S_un.S_addr);
  query.remote_port = flow.port;
  query.local_interface = flow.interface_luid;
  WfpStandInVerdict verdict{};
  EXPECT_EQ(0u, WfpStandInEvaluateFlow(&query, &verdict));
  return verdict;
}

bool Permitted(const Flow& flow, const std::wstring& app_path) {
  return Evaluate(flow, app_path).permitted != FALSE;
}

}  // namespace mvutils_test
