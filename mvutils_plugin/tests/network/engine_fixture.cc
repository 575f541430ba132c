// Winsock 2 must come before windows.h, which the own header includes.
#include <winsock2.h>
#include <ws2tcpip.h>

#include "engine_fixture.h"

#include <fwpmu.h>
#include <win_constants/sdk_constants.h>
#include <win_resources/scoped_resources.h>

#include "network/address_helpers.h"

namespace mvutils_test {

namespace {

using win_resources::ScopedWfpEngine;
using win_resources::ScopedWfpMemory;

const struct {
  const GUID* field;
  const wchar_t* name;
} kFieldNames[] = {
    {&FWPM_CONDITION_ALE_APP_ID, L"ALE_APP_ID"},
    {&FWPM_CONDITION_IP_LOCAL_ADDRESS, L"IP_LOCAL_ADDRESS"},
    {&FWPM_CONDITION_IP_REMOTE_ADDRESS, L"IP_REMOTE_ADDRESS"},
    {&FWPM_CONDITION_IP_LOCAL_INTERFACE, L"IP_LOCAL_INTERFACE"},
    {&FWPM_CONDITION_IP_REMOTE_PORT, L"IP_REMOTE_PORT"},
    {&FWPM_CONDITION_IP_PROTOCOL, L"IP_PROTOCOL"},
};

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
    case FWP_UINT64:
      return text + L"=" + std::to_wstring(*value.uint64);
    case FWP_V4_ADDR_MASK: {
      uint32_t a = value.v4AddrMask->addr;
      int bits = 0;
      while (bits < 32 && (value.v4AddrMask->mask & (0x80000000u >> bits)) != 0) ++bits;
      return text + L"=" + std::to_wstring(a >> 24) + L"." + std::to_wstring((a >> 16) & 255) +
             L"." + std::to_wstring((a >> 8) & 255) + L"." + std::to_wstring(a & 255) + L"/" +
             std::to_wstring(bits);
    }
    case FWP_BYTE_BLOB_TYPE:
      return text + L"=" + reinterpret_cast<const wchar_t*>(value.byteBlob->data);
    default:
      return text + L"=type " + std::to_wstring(value.type);
  }
}

}  // namespace

std::vector<FilterView> ListFilters() {
  std::vector<FilterView> filters;
  ScopedWfpEngine engine;
  EXPECT_EQ(0u, FwpmEngineOpen0(nullptr, kRpcAuthnWinNt, nullptr, nullptr, engine.receive()));
  HANDLE enumeration = nullptr;
  EXPECT_EQ(0u, FwpmFilterCreateEnumHandle0(engine.get(), nullptr, &enumeration));
  UINT32 count = 0;
  do {
    ScopedWfpMemory<FWPM_FILTER0*> page;
    count = 0;
    EXPECT_EQ(0u, FwpmFilterEnum0(engine.get(), enumeration, 64, page.receive(), &count));
    for (UINT32 i = 0; i < count; ++i) {
      const FWPM_FILTER0& filter = *page.get()[i];
      FilterView view;
      view.id = filter.filterId;
      view.name = filter.displayData.name;
      view.weight = filter.weight.type == FWP_UINT64 ? *filter.weight.uint64 : 0;
      view.block = filter.action.type == FWP_ACTION_BLOCK;
      for (UINT32 c = 0; c < filter.numFilterConditions; ++c) {
        view.conditions.push_back(ConditionText(filter.filterCondition[c]));
      }
      filters.push_back(view);
    }
  } while (count == 64);
  FwpmFilterDestroyEnumHandle0(engine.get(), enumeration);
  return filters;
}

std::vector<FilterView> OwnFilters() {
  std::vector<FilterView> own;
  for (FilterView& filter : ListFilters()) {
    if (filter.name.rfind(L"Mirovel V2 ", 0) == 0) own.push_back(filter);
  }
  return own;
}

std::vector<std::wstring> OwnFilterNames() {
  std::vector<std::wstring> names;
  for (const FilterView& filter : OwnFilters()) names.push_back(filter.name);
  return names;
}

std::wstring AppIdText(const std::wstring& path) {
  ScopedWfpMemory<FWP_BYTE_BLOB> blob;
  if (FwpmGetAppIdFromFileName0(path.c_str(), blob.receive()) != 0) return L"";
  return reinterpret_cast<const wchar_t*>(blob.get()->data);
}

uint64_t VpnAdapterLuid() {
  static const uint64_t luid = mvutils::FindInterfaceLuid(L"MirovelVpn2");
  return luid;
}

void AddRawFilter(const std::wstring& name, uint16_t port) {
  ScopedWfpEngine engine;
  ASSERT_EQ(0u, FwpmEngineOpen0(nullptr, kRpcAuthnWinNt, nullptr, nullptr, engine.receive()));
  FWPM_FILTER_CONDITION0 condition{};
  condition.fieldKey = FWPM_CONDITION_IP_REMOTE_PORT;
  condition.matchType = FWP_MATCH_EQUAL;
  condition.conditionValue.type = FWP_UINT16;
  condition.conditionValue.uint16 = port;
  std::wstring text = name;
  FWPM_FILTER0 filter{};
  filter.displayData.name = text.data();
  filter.layerKey = FWPM_LAYER_ALE_FLOW_ESTABLISHED_V4;
  filter.subLayerKey = FWPM_SUBLAYER_UNIVERSAL;
  filter.numFilterConditions = 1;
  filter.filterCondition = &condition;
  filter.action.type = FWP_ACTION_PERMIT;
  ASSERT_EQ(0u, FwpmFilterAdd0(engine.get(), &filter, nullptr, nullptr));
}

void EngineTest::SetUp() { ASSERT_EQ(0u, WfpStandInRestart()); }

void EngineTest::TearDown() {
  WfpStandInAccounting accounting = Accounting();
  EXPECT_EQ(0, accounting.open_engines) << "engine handles left open";
  EXPECT_EQ(0, accounting.open_enums) << "enumeration handles left open";
  EXPECT_EQ(0, accounting.open_blocks) << "engine memory left unfreed";
  EXPECT_EQ(0, accounting.invalid_frees) << "memory freed that the engine never gave";
  WfpStandInRestart();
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

bool Permitted(const Flow& flow, const std::wstring& app_path) {
  WfpStandInFlow query{};
  query.app_path = app_path.empty() ? nullptr : app_path.c_str();
  query.protocol = flow.protocol;
  IN_ADDR address{};
  InetPtonA(AF_INET, flow.remote, &address);
  query.remote_address = ntohl(address.S_un.S_addr);
  query.remote_port = flow.port;
  query.local_interface = flow.interface_luid;
  WfpStandInVerdict verdict{};
  EXPECT_EQ(0u, WfpStandInEvaluateFlow(&query, &verdict));
  return verdict.permitted != FALSE;
}

}  // namespace mvutils_test
