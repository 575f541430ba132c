#include "wfp_filters.h"

#include <win_constants/sdk_constants.h>

#include "../debug_log.h"
#include "app_id_lookup.h"
#include "condition_values.h"

namespace wfp = win_constants::wfp;

namespace mvutils {

namespace {

constexpr UINT32 kEnumPageSize = 100;

FWPM_FILTER_CONDITION0& Append(FilterRecord& filter, const GUID& field, FWP_DATA_TYPE type) {
  FWPM_FILTER_CONDITION0 condition{};
  condition.fieldKey = field;
  condition.matchType = FWP_MATCH_EQUAL;
  condition.conditionValue.type = type;
  filter.conditions.push_back(condition);
  return filter.conditions.back();
}

// Drops const from an address entry: the engine only reads condition values,
// and its records just lack const.
FWP_V4_ADDR_AND_MASK* Mutable(const FWP_V4_ADDR_AND_MASK* entry) {
  return const_cast<FWP_V4_ADDR_AND_MASK*>(entry);
}

// Tells whether filter has a condition on the application without an
// identifier. The engine would take such a condition to match every
// application, so such a filter is never sent.
bool LacksAppIdentifier(const FWPM_FILTER0& filter) {
  for (UINT32 i = 0; i < filter.numFilterConditions; ++i) {
    const FWPM_FILTER_CONDITION0& condition = filter.filterCondition[i];
    if (condition.fieldKey == wfp::kConditionAleAppId &&
        condition.conditionValue.byteBlob == nullptr) {
      return true;
    }
  }
  return false;
}

}  // namespace

NetworkStatus OpenFilterEngine(win_resources::ScopedWfpEngine& engine) {
  DWORD status =
      FwpmEngineOpen0(nullptr, win_constants::kRpcAuthnWinNt, nullptr, nullptr, engine.receive());
  if (status != 0) {
    DebugLogCode(L"C++: Failed to open WFP engine. Error: ", status);
    engine.release();
    return NetworkStatus::Failure(NetworkStep::kOpenEngine, status);
  }
  return NetworkStatus::Success();
}

void BuildFilter(FWPM_FILTER0& filter, FilterRecord& record) {
  const bool block = record.action == FilterAction::kBlock;
  record.display_name =
      std::wstring(kFilterNamePrefix) + (block ? L"Block " : L"Allow ") + record.name;
  filter = FWPM_FILTER0{};
  filter.displayData.name = record.display_name.data();
  filter.layerKey = wfp::kLayerAleFlowEstablishedV4;
  filter.subLayerKey = wfp::kSublayerUniversal;
  filter.weight.type = FWP_UINT64;
  filter.weight.uint64 = &record.weight;
  filter.numFilterConditions = static_cast<UINT32>(record.conditions.size());
  filter.filterCondition = record.conditions.empty() ? nullptr : record.conditions.data();
  filter.action.type = block ? FWP_ACTION_BLOCK : FWP_ACTION_PERMIT;
}

NetworkStatus AddFilter(HANDLE engine, const FWPM_FILTER0& filter) {
  const std::wstring name = filter.displayData.name;
  DWORD status = LacksAppIdentifier(filter) ? static_cast<DWORD>(FWP_E_NULL_POINTER)
                                            : FwpmFilterAdd0(engine, &filter, nullptr, nullptr);
  if (status != 0) {
    DebugLogCode(L"C++: Error add rule " + name + L" Error:", status);
    return NetworkStatus::Failure(NetworkStep::kAddFilter, status);
  }
  DebugLog(L"C++: Rule added " + name);
  return NetworkStatus::Success();
}

std::wstring AddAppCondition(FilterRecord& filter, const std::wstring& app,
                             AppIdLookup& identifiers) {
  // Drops const from the identifier, which the engine only reads; its record
  // just lacks const.
  Append(filter, wfp::kConditionAleAppId, FWP_BYTE_BLOB_TYPE).conditionValue.byteBlob =
      const_cast<FWP_BYTE_BLOB*>(identifiers.Get(app));
  return L"App " + app;
}

std::wstring AddLocalAddressCondition(FilterRecord& filter, const FWP_V4_ADDR_AND_MASK* entry) {
  Append(filter, wfp::kConditionIpLocalAddress, FWP_V4_ADDR_MASK).conditionValue.v4AddrMask =
      Mutable(entry);
  return L"IP " + FormatAddressPrefix(entry->addr, entry->mask);
}

std::wstring AddRemoteAddressCondition(FilterRecord& filter, const FWP_V4_ADDR_AND_MASK* entry) {
  Append(filter, wfp::kConditionIpRemoteAddress, FWP_V4_ADDR_MASK).conditionValue.v4AddrMask =
      Mutable(entry);
  return L"IP " + FormatAddressPrefix(entry->addr, entry->mask);
}

std::wstring AddInterfaceCondition(FilterRecord& filter, const std::wstring& interface_name) {
  filter.interface_luid = FindInterfaceLuid(interface_name);
  if (filter.interface_luid == 0) {
    DebugLog(L"C++: Failed to get index for VPN Interface: " + interface_name);
    return std::wstring();
  }
  Append(filter, wfp::kConditionIpLocalInterface, FWP_UINT64).conditionValue.uint64 =
      &filter.interface_luid;
  return L"VPN Interface " + interface_name;
}

std::wstring AddRemotePortCondition(FilterRecord& filter, uint16_t port) {
  Append(filter, wfp::kConditionIpRemotePort, FWP_UINT16).conditionValue.uint16 = port;
  return L"Port " + std::to_wstring(port);
}

std::wstring AddProtocolCondition(FilterRecord& filter, uint8_t protocol) {
  filter.conditions.clear();
  Append(filter, wfp::kConditionIpProtocol, FWP_UINT8).conditionValue.uint8 = protocol;
  return protocol == kIpProtocolTcp ? L"Protocol TCP" : L"Protocol UDP";
}

std::wstring FormatAddressPrefix(uint32_t address, uint32_t mask) {
  int bits = 0;
  while (bits < 32 && (mask & (0x80000000u >> bits)) != 0) ++bits;
  return std::to_wstring(address >> 24) + L"." + std::to_wstring((address >> 16) & 0xFF) + L"." +
         std::to_wstring((address >> 8) & 0xFF) + L"." + std::to_wstring(address & 0xFF) + L"/" +
         std::to_wstring(bits);
}

NetworkStatus DeleteOwnFilters(HANDLE engine, const GUID& sublayer_key,
                               const std::wstring& name_prefix) {
  win_resources::ScopedWfpFilterEnum enumeration(engine);
  DWORD status = FwpmFilterCreateEnumHandle0(engine, nullptr, enumeration.receive());
  if (status != 0) {
    DebugLogCode(L"C++: Create enumerator error: ", status);
    return NetworkStatus::Failure(NetworkStep::kListFilters, status);
  }
  NetworkStatus result = NetworkStatus::Success();
  UINT32 count = 0;
  do {
    win_resources::ScopedWfpMemory<FWPM_FILTER0*> page;
    count = 0;
    status = FwpmFilterEnum0(engine, enumeration.get(), kEnumPageSize, page.receive(), &count);
    if (status != 0) {
      DebugLogCode(L"C++: Enumerate error: ", status);
      if (result.ok()) result = NetworkStatus::Failure(NetworkStep::kListFilters, status);
      break;
    }
    for (UINT32 i = 0; i < count; ++i) {
      const FWPM_FILTER0& filter = *page.get()[i];
      if (filter.subLayerKey != sublayer_key || filter.displayData.name == nullptr) continue;
      const std::wstring name = filter.displayData.name;
      if (name.compare(0, name_prefix.size(), name_prefix) != 0) continue;
      status = FwpmFilterDeleteById0(engine, filter.filterId);
      if (status == 0) {
        DebugLog(L"C++: Rule deleted: " + name);
      } else {
        DebugLogCode(L"C++: Rule delete error: ", status);
        // Counts a filter already gone (another client deleted it) as
        // deleted: that is what was wanted.
        if (status != static_cast<DWORD>(FWP_E_FILTER_NOT_FOUND) && result.ok()) {
          result = NetworkStatus::Failure(NetworkStep::kDeleteFilter, status);
        }
      }
    }
  } while (count == kEnumPageSize);
  return result;
}

}  // namespace mvutils
