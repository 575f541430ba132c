// The WFP primitives of the kill switch: the engine handle, one filter record,
// its conditions, and finding and deleting the filters of this client.
//
// No provider, sublayer or transaction of our own: every filter goes into the
// built-in universal sublayer at the IPv4 flow-established layer, and ours are
// recognised by that sublayer and the display-name prefix.
#ifndef MVUTILS_PLUGIN_NETWORK_WFP_FILTERS_H_
#define MVUTILS_PLUGIN_NETWORK_WFP_FILTERS_H_

#include <windows.h>

#include <fwpmu.h>
#include <win_resources/scoped_wfp.h>

#include <cstdint>
#include <string>
#include <vector>

#include "network_status.h"

namespace mvutils {

class AppIdLookup;

inline constexpr wchar_t kFilterNamePrefix[] = L"Mirovel V2 ";

// IP protocol numbers.
inline constexpr uint8_t kIpProtocolTcp = 6;
inline constexpr uint8_t kIpProtocolUdp = 17;

// Says what a filter does with the flows it matches.
enum class FilterAction { kPermit, kBlock };

// Holds the conditions of one filter, all of which must hold.
using ConditionList = std::vector<FWPM_FILTER_CONDITION0>;

// Holds one filter of ours whole: its action, its weight, its name, its
// conditions and the interface LUID that an interface condition points at.
// The conditions point into the record and at values that the caller keeps
// alive until the add returns (addresses, identifiers), so a record is
// neither copied nor moved.
struct FilterRecord {
  FilterRecord(FilterAction filter_action, uint64_t filter_weight)
      : action(filter_action), weight(filter_weight) {}
  FilterRecord(const FilterRecord&) = delete;
  FilterRecord& operator=(const FilterRecord&) = delete;

  FilterAction action;
  uint64_t weight;
  std::wstring name;  // the text after "Mirovel V2 Allow " or "Mirovel V2 Block "
  ConditionList conditions;
  uint64_t interface_luid = 0;
  std::wstring display_name;  // set by BuildFilter
};

// Opens the local engine, not dynamic, so that filters outlive the handle.
// Logs a failure and leaves engine empty then.
NetworkStatus OpenFilterEngine(win_resources::ScopedWfpEngine& engine);

// Fills filter from record at the fixed layer and sublayer: its action, its
// weight and its conditions. Sets record's display name to "Mirovel V2 Allow "
// or "Mirovel V2 Block " + its name. The filter points into record.
void BuildFilter(FWPM_FILTER0& filter, FilterRecord& record);

// Submits filter and logs the outcome. Refuses, without asking the engine, a
// filter with an application condition that has no identifier.
NetworkStatus AddFilter(HANDLE engine, const FWPM_FILTER0& filter);

// Each appends one condition to filter and returns its name fragment.
//
// AddAppCondition takes the application's identifier from the operation's
// lookup, which finds it once and holds it until the operation ends, so that
// one identifier serves every filter of the application. When none can be
// had the condition carries none, and AddFilter refuses the filter.
std::wstring AddAppCondition(FilterRecord& filter, const std::wstring& app,
                             AppIdLookup& identifiers);
std::wstring AddLocalAddressCondition(FilterRecord& filter, const FWP_V4_ADDR_AND_MASK* entry);
std::wstring AddRemoteAddressCondition(FilterRecord& filter, const FWP_V4_ADDR_AND_MASK* entry);
// Appends nothing and returns empty text when no adapter has that name.
std::wstring AddInterfaceCondition(FilterRecord& filter, const std::wstring& interface_name);
std::wstring AddRemotePortCondition(FilterRecord& filter, uint16_t port);
// Empties the list first, so that the protocol is always the filter's first
// condition.
std::wstring AddProtocolCondition(FilterRecord& filter, uint8_t protocol);

// Formats "a.b.c.d/n": the address as given, n the leading one bits of mask.
std::wstring FormatAddressPrefix(uint32_t address, uint32_t mask);

// Deletes every filter in sublayer_key whose display name starts with
// name_prefix (case respected), walking all filters of the engine in pages.
// Logs every error and goes on past a filter it could not delete; a filter
// already gone counts as deleted. Returns the first failure: a filter left
// behind, or a walk that could not be completed.
NetworkStatus DeleteOwnFilters(HANDLE engine, const GUID& sublayer_key,
                               const std::wstring& name_prefix);

}  // namespace mvutils

#endif  // MVUTILS_PLUGIN_NETWORK_WFP_FILTERS_H_
