#include "kill_switch.h"

#include <windows.h>

#include <platform/client_names.h>
#include <platform/module_path.h>
#include <platform/path_helpers.h>
#include <win_constants/sdk_constants.h>

#include "../debug_log.h"
#include "app_id_lookup.h"
#include "condition_values.h"
#include "wfp_filters.h"

namespace mvutils {

namespace {

// Addresses and masks in host byte order.
constexpr FWP_V4_ADDR_AND_MASK kPermittedRemoteNetworks[] = {
    {0x0A000000, 0xFF000000},  // 10.0.0.0/8
    {0xC0A80000, 0xFFFF0000},  // 192.168.0.0/16
    {0xAC100000, 0xFFF00000},  // 172.16.0.0/12
    {0x7F000001, 0xFF000000},  // 127.0.0.1/8 (named by the address as given)
};
constexpr FWP_V4_ADDR_AND_MASK kPermittedLocalNetworks[] = {
    {0xAC130000, 0xFFFFFFFC},  // 172.19.0.0/30
};
constexpr uint16_t kPermittedRemotePorts[] = {53};
using platform::kVpnInterfaceName;

constexpr wchar_t kModeInclude[] = L"PerAppProxyMode.include";
constexpr wchar_t kModeExclude[] = L"PerAppProxyMode.exclude";

enum FilterAction { kPermit, kBlock };

// The one condition of a row. The rows for everyone can also be applied for
// one application, which adds the application's identifier after it.
enum ConditionKind {
  kRemoteAddress,  // remote address in the row's entry
  kLocalAddress,   // local address in the row's entry
  kRemotePort,     // the row's port, any protocol
  kVpnInterface,   // the adapter named kVpnInterfaceName; the row is left out without it
  kProtocol,       // the row's IP protocol
  kApplication,    // the identifier of the application the row is applied for
  kSite,           // remote address in the site entry the row is applied for
};

struct ConditionValue {
  const FWP_V4_ADDR_AND_MASK* address;
  uint16_t port;
  uint8_t protocol;
};

// One filter of the policy. Its name text is the condition's fragment
// ("IP 10.0.0.0/8", "App " + the application, "Site IP ..."), unless the row
// names it.
struct FilterRow {
  int number;  // in the policy's filter table; 0 for the rows it does not number
  FilterAction action;
  uint64_t weight;
  ConditionKind condition;
  ConditionValue value;
  const wchar_t* name;  // null: the condition's fragment
};

// Filters 1-7, AllowLocalTraffic: the local networks, DNS and the VPN adapter.
constexpr FilterRow kLocalTrafficRows[] = {
    {1, kPermit, kPermitWeight, kRemoteAddress, {&kPermittedRemoteNetworks[0], 0, 0}, nullptr},
    {2, kPermit, kPermitWeight, kRemoteAddress, {&kPermittedRemoteNetworks[1], 0, 0}, nullptr},
    {3, kPermit, kPermitWeight, kRemoteAddress, {&kPermittedRemoteNetworks[2], 0, 0}, nullptr},
    {4, kPermit, kPermitWeight, kRemoteAddress, {&kPermittedRemoteNetworks[3], 0, 0}, nullptr},
    {5, kPermit, kPermitWeight, kLocalAddress, {&kPermittedLocalNetworks[0], 0, 0}, nullptr},
    {6, kPermit, kPermitWeight, kRemotePort, {nullptr, kPermittedRemotePorts[0], 0}, nullptr},
    {7, kPermit, kPermitWeight, kVpnInterface, {nullptr, 0, 0}, nullptr},
};

// Filters 8-9, BlockTcpUdp. Other protocols are never blocked.
constexpr FilterRow kTcpUdpBlockRows[] = {
    {8, kBlock, kBlockWeight, kProtocol, {nullptr, 0, kIpProtocolTcp}, nullptr},
    {9, kBlock, kBlockWeight, kProtocol, {nullptr, 0, kIpProtocolUdp}, nullptr},
};

// The client and its service above every other filter; a listed application;
// a listed site address.
constexpr FilterRow kSelfPermitRow = {0, kPermit, kSelfWeight, kApplication, {}, L"Self"};
constexpr FilterRow kAppPermitRow = {0, kPermit, kPermitWeight, kApplication, {}, nullptr};
constexpr FilterRow kSitePermitRow = {0, kPermit, kPermitWeight, kSite, {}, nullptr};

template <size_t N>
constexpr bool NumberedFrom(const FilterRow (&rows)[N], int first) {
  for (size_t i = 0; i < N; ++i) {
    if (rows[i].number != first + static_cast<int>(i)) return false;
  }
  return true;
}
static_assert(NumberedFrom(kLocalTrafficRows, 1) && NumberedFrom(kTcpUdpBlockRows, 8),
              "the rows follow the filter table's numbers");

// The weight that BuildFilter gives a row's action; only the self permits
// weigh more.
constexpr bool WeighsAsItsAction(const FilterRow& row) {
  return row.weight == (row.action == kBlock ? kBlockWeight : kPermitWeight);
}
template <size_t N>
constexpr bool AllWeighAsTheirAction(const FilterRow (&rows)[N]) {
  for (const FilterRow& row : rows) {
    if (!WeighsAsItsAction(row)) return false;
  }
  return true;
}
static_assert(AllWeighAsTheirAction(kLocalTrafficRows) && AllWeighAsTheirAction(kTcpUdpBlockRows) &&
                  WeighsAsItsAction(kAppPermitRow) && WeighsAsItsAction(kSitePermitRow),
              "permits weigh 1000, blocks 0");

// The application a row is applied for, and the operation's lookup that
// finds its identifier once for all its filters.
struct ForApp {
  const std::wstring& text;
  AppIdLookup& identifiers;
};

// Builds and adds the filter of one row, for everyone or for app; site is the
// parsed entry of a kSite row. A kVpnInterface row without the adapter is
// left out, which is not a failure.
bool ApplyRow(HANDLE engine, const FilterRow& row, const ForApp* app,
              const FWP_V4_ADDR_AND_MASK* site = nullptr) {
  ConditionList conditions;
  std::wstring name;
  uint64_t luid = 0;  // the interface condition points at it until the add
  switch (row.condition) {
    case kRemoteAddress:
      name = AddRemoteAddressCondition(conditions, row.value.address);
      break;
    case kLocalAddress:
      name = AddLocalAddressCondition(conditions, row.value.address);
      break;
    case kRemotePort:
      name = AddRemotePortCondition(conditions, row.value.port);
      break;
    case kVpnInterface:
      name = AddInterfaceCondition(conditions, kVpnInterfaceName, luid);
      if (name.empty()) return true;
      break;
    case kProtocol:
      name = AddProtocolCondition(conditions, row.value.protocol);
      break;
    case kApplication:
      name = AddAppCondition(conditions, app->text, app->identifiers);
      break;
    case kSite:
      name = L"Site " + AddRemoteAddressCondition(conditions, site);
      break;
  }
  // A row for everyone applied for one application: its identifier is the
  // second condition, its fragment follows the name after one space.
  if (app != nullptr && row.condition != kApplication) {
    name += L" " + AddAppCondition(conditions, app->text, app->identifiers);
  }
  if (row.name != nullptr) name = row.name;
  FWPM_FILTER0 filter;
  BuildFilter(filter, name, conditions, row.action == kBlock);
  // BuildFilter weighs by the action; the self permits weigh more, set
  // between the build and the add.
  filter_weight = row.weight;
  return AddFilter(engine, filter);
}

// The rows in order; stops at the first failed add.
template <size_t N>
bool ApplyRows(HANDLE engine, const FilterRow (&rows)[N], const ForApp* app) {
  for (const FilterRow& row : rows) {
    if (!ApplyRow(engine, row, app)) return false;
  }
  return true;
}

// The steps of the policy, each over its rows.

bool AllowLocalTraffic(HANDLE engine) { return ApplyRows(engine, kLocalTrafficRows, nullptr); }

bool BlockTcpUdp(HANDLE engine) { return ApplyRows(engine, kTcpUdpBlockRows, nullptr); }

bool AllowAppLocalTraffic(HANDLE engine, const std::wstring& app, AppIdLookup& identifiers) {
  const ForApp for_app{app, identifiers};
  return ApplyRows(engine, kLocalTrafficRows, &for_app);
}

bool BlockAppTcpUdp(HANDLE engine, const std::wstring& app, AppIdLookup& identifiers) {
  const ForApp for_app{app, identifiers};
  return ApplyRows(engine, kTcpUdpBlockRows, &for_app);
}

bool AllowApp(HANDLE engine, const std::wstring& app, bool is_self, AppIdLookup& identifiers) {
  const ForApp for_app{app, identifiers};
  return ApplyRow(engine, is_self ? kSelfPermitRow : kAppPermitRow, &for_app);
}

bool RestrictAllToVpn(HANDLE engine) {
  DebugLog(L"RestrictAllToVpn.");
  return AllowLocalTraffic(engine) && BlockTcpUdp(engine);
}

void AllowSites(HANDLE engine, const std::vector<std::wstring>& site_ips) {
  if (site_ips.empty()) return;
  std::vector<FWP_V4_ADDR_AND_MASK> entries;
  for (const std::wstring& text : site_ips) {
    FWP_V4_ADDR_AND_MASK entry{};
    if (ParseIpv4Prefix(text, entry)) entries.push_back(entry);
  }
  unsigned added = 0;
  for (const FWP_V4_ADDR_AND_MASK& entry : entries) {
    if (ApplyRow(engine, kSitePermitRow, nullptr, &entry)) ++added;
  }
  DebugLog(L"C++: site rules added: " + std::to_wstring(added));
}

// The blocks go first, so that at no moment are they in force without their
// permits.
bool RemoveAllOwnFilters(HANDLE engine) {
  // The second pass takes every filter of ours, so it alone says whether any
  // was left behind.
  DeleteOwnFilters(engine, FWPM_SUBLAYER_UNIVERSAL, std::wstring(kFilterNamePrefix) + L"Block");
  return DeleteOwnFilters(engine, FWPM_SUBLAYER_UNIVERSAL, kFilterNamePrefix);
}

// The self permits with the operation's lookup: inside an enable, the
// enable's.
bool AddSelfRules(AppIdLookup& identifiers) {
  // Read whole, however deep the client is installed: a cut-off path would
  // name another file.
  const std::wstring self = platform::GetModulePath();
  if (self.empty()) {
    DebugLogCode(L"C++: Failed to get self file name. Error: ", GetLastError());
    return false;
  }
  win_resources::ScopedWfpEngine engine = OpenFilterEngine();
  if (!engine) return false;
  DeleteOwnFilters(engine.get(), FWPM_SUBLAYER_UNIVERSAL,
                   std::wstring(kFilterNamePrefix) + L"Allow Self");
  if (!AllowApp(engine.get(), self, true, identifiers)) return false;
  return AllowApp(engine.get(),
                  platform::ParentFolder(self) + L"\\" + platform::kServiceExecutableName, true,
                  identifiers);
}

}  // namespace

bool AddSelfRules() {
  AppIdLookup identifiers({});
  return AddSelfRules(identifiers);
}

bool EnableKillSwitch(const std::vector<std::wstring>& apps, const std::wstring& mode,
                      const std::vector<std::wstring>& site_ips) {
  win_resources::ScopedWfpEngine engine = OpenFilterEngine();
  if (!engine) return false;
  DebugLog(mode);
  // A filter of an earlier policy that could not be deleted (a block above
  // all) would stay in force beside the new one: that enable has failed.
  bool cleared = DeleteOwnFilters(engine.get(), FWPM_SUBLAYER_UNIVERSAL, kFilterNamePrefix);
  std::wstring app_texts;
  for (const std::wstring& app : apps) app_texts += app;
  DebugLog(L"killSwitchEnable. " + mode + L" " + app_texts);

  // Each application is looked up once for the whole enable; nothing of it
  // is kept for the next.
  AppIdLookup identifiers(apps);
  bool enabled = false;
  if (cleared && AddSelfRules(identifiers)) {
    if (mode == kModeInclude) {
      for (const std::wstring& app : apps) {
        if (AllowAppLocalTraffic(engine.get(), app, identifiers)) {
          BlockAppTcpUdp(engine.get(), app, identifiers);
        }
      }
      enabled = true;
    } else if (mode == kModeExclude) {
      if (RestrictAllToVpn(engine.get())) {
        for (const std::wstring& app : apps) AllowApp(engine.get(), app, false, identifiers);
        AllowSites(engine.get(), site_ips);
        enabled = true;
      }
    } else if (mode == kKillSwitchModeOff) {
      enabled = RestrictAllToVpn(engine.get());
    }
  }
  if (enabled) return true;
  DebugLog(L"C++: Failed to enable Kill Switch.");
  RemoveAllOwnFilters(engine.get());
  return false;
}

bool DisableKillSwitch() {
  win_resources::ScopedWfpEngine engine = OpenFilterEngine();
  if (!engine) return false;
  // A filter that stayed keeps blocking: that is not "disabled".
  return RemoveAllOwnFilters(engine.get());
}

}  // namespace mvutils
