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

namespace wfp = win_constants::wfp;

namespace mvutils {

namespace {

// Holds the networks every application may reach around the VPN, addresses
// and masks in host byte order.
constexpr FWP_V4_ADDR_AND_MASK kPermittedRemoteNetworks[] = {
    {0x0A000000, 0xFF000000},  // 10.0.0.0/8
    {0xC0A80000, 0xFFFF0000},  // 192.168.0.0/16
    {0xAC100000, 0xFFF00000},  // 172.16.0.0/12
    // Matches 127.0.0.0/8 but keeps the address as given, which names its
    // filter "IP 127.0.0.1/8".
    {0x7F000001, 0xFF000000},
};
constexpr FWP_V4_ADDR_AND_MASK kPermittedLocalNetworks[] = {
    {0xAC130000, 0xFFFFFFFC},  // 172.19.0.0/30
};
constexpr uint16_t kDnsPort = 53;
using platform::kVpnInterfaceName;

constexpr wchar_t kModeInclude[] = L"PerAppProxyMode.include";
constexpr wchar_t kModeExclude[] = L"PerAppProxyMode.exclude";

// Lists every weight of the policy. All our filters share the universal
// sublayer, where the heaviest matching filter decides: the self permits
// above every other filter, then the permits, then the blocks.
constexpr uint64_t kExcludeSelfWeight = 0xFFFFFFFFFFFFFFFFull;
constexpr uint64_t kPermitWeight = 1000;
constexpr uint64_t kBlockWeight = 0;

constexpr FilterAction kPermit = FilterAction::kPermit;
constexpr FilterAction kBlock = FilterAction::kBlock;

// Names the one condition of a row. The rows for everyone can also be
// applied for one application, which adds the application's identifier after
// it.
enum ConditionKind {
  kRemoteAddress,  // remote address in the row's entry
  kLocalAddress,   // local address in the row's entry
  kRemotePort,     // the row's port, any protocol
  kVpnInterface,   // the adapter named kVpnInterfaceName; the row is left out without it
  kProtocol,       // the row's IP protocol
  kApplication,    // the identifier of the application the row is applied for
  kSite,           // remote address in the site entry the row is applied for
};

struct RowCondition {
  ConditionKind kind;
  const FWP_V4_ADDR_AND_MASK* address;
  uint16_t port;
  uint8_t protocol;
};

// Each makes the condition of one row.
constexpr RowCondition RemoteNetwork(size_t index) {
  return {kRemoteAddress, &kPermittedRemoteNetworks[index], 0, 0};
}
constexpr RowCondition LocalNetwork(size_t index) {
  return {kLocalAddress, &kPermittedLocalNetworks[index], 0, 0};
}
constexpr RowCondition RemotePort(uint16_t port) { return {kRemotePort, nullptr, port, 0}; }
constexpr RowCondition VpnInterface() { return {kVpnInterface, nullptr, 0, 0}; }
constexpr RowCondition Protocol(uint8_t protocol) { return {kProtocol, nullptr, 0, protocol}; }
constexpr RowCondition Application() { return {kApplication, nullptr, 0, 0}; }
constexpr RowCondition Site() { return {kSite, nullptr, 0, 0}; }

// Describes one filter of the policy. Its name text is the condition's
// fragment ("IP 10.0.0.0/8", "App " + the application, "Site IP ..."), unless
// the row names it.
struct FilterRow {
  int number;  // in the policy's filter table; 0 for the rows it does not number
  FilterAction action;
  uint64_t weight;
  RowCondition condition;
  const wchar_t* name = nullptr;  // null: the condition's fragment
};

// Filters 1-7, AllowLocalTraffic: the local networks, DNS and the VPN adapter.
constexpr FilterRow kLocalTrafficRows[] = {
    {1, kPermit, kPermitWeight, RemoteNetwork(0)},
    {2, kPermit, kPermitWeight, RemoteNetwork(1)},
    {3, kPermit, kPermitWeight, RemoteNetwork(2)},
    {4, kPermit, kPermitWeight, RemoteNetwork(3)},
    {5, kPermit, kPermitWeight, LocalNetwork(0)},
    {6, kPermit, kPermitWeight, RemotePort(kDnsPort)},
    {7, kPermit, kPermitWeight, VpnInterface()},
};

// Filters 8-9, BlockTcpUdp. Other protocols are never blocked.
constexpr FilterRow kTcpUdpBlockRows[] = {
    {8, kBlock, kBlockWeight, Protocol(kIpProtocolTcp)},
    {9, kBlock, kBlockWeight, Protocol(kIpProtocolUdp)},
};

// Each permits one of: the client and its service, above every other filter;
// a listed application; a listed site address.
constexpr FilterRow kExcludeSelfRow = {0, kPermit, kExcludeSelfWeight, Application(), L"Self"};
constexpr FilterRow kAppPermitRow = {0, kPermit, kPermitWeight, Application()};
constexpr FilterRow kSitePermitRow = {0, kPermit, kPermitWeight, Site()};

template <size_t N>
constexpr bool NumberedFrom(const FilterRow (&rows)[N], int first) {
  for (size_t i = 0; i < N; ++i) {
    if (rows[i].number != first + static_cast<int>(i)) return false;
  }
  return true;
}
static_assert(NumberedFrom(kLocalTrafficRows, 1) && NumberedFrom(kTcpUdpBlockRows, 8),
              "the rows follow the filter table's numbers");

// Tells whether row weighs as its action does; only the self permits weigh
// more.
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

// Names the application a row is applied for, and the operation's lookup
// that finds its identifier once for all its filters.
struct ForApp {
  const std::wstring& text;
  AppIdLookup& identifiers;
};

// Builds and adds the filter of one row, for everyone or for app; site is the
// parsed entry of a kSite row. Leaves out a kVpnInterface row without the
// adapter, which is not a failure.
NetworkStatus ApplyRow(HANDLE engine, const FilterRow& row, const ForApp* app,
                       const FWP_V4_ADDR_AND_MASK* site = nullptr) {
  FilterRecord filter(row.action, row.weight);
  switch (row.condition.kind) {
    case kRemoteAddress:
      filter.name = AddRemoteAddressCondition(filter, row.condition.address);
      break;
    case kLocalAddress:
      filter.name = AddLocalAddressCondition(filter, row.condition.address);
      break;
    case kRemotePort:
      filter.name = AddRemotePortCondition(filter, row.condition.port);
      break;
    case kVpnInterface:
      filter.name = AddInterfaceCondition(filter, kVpnInterfaceName);
      if (filter.name.empty()) return NetworkStatus::Success();
      break;
    case kProtocol:
      filter.name = AddProtocolCondition(filter, row.condition.protocol);
      break;
    case kApplication:
      filter.name = AddAppCondition(filter, app->text, app->identifiers);
      break;
    case kSite:
      filter.name = L"Site " + AddRemoteAddressCondition(filter, site);
      break;
  }
  // Adds to a row for everyone that is applied for one application the
  // application's identifier, as the second condition, and its fragment,
  // after the name and one space.
  if (app != nullptr && row.condition.kind != kApplication) {
    filter.name += L" " + AddAppCondition(filter, app->text, app->identifiers);
  }
  if (row.name != nullptr) filter.name = row.name;
  FWPM_FILTER0 built;
  BuildFilter(built, filter);
  return AddFilter(engine, built);
}

// Applies the rows in order and stops at the first failed add.
template <size_t N>
NetworkStatus ApplyRows(HANDLE engine, const FilterRow (&rows)[N], const ForApp* app) {
  for (const FilterRow& row : rows) {
    const NetworkStatus status = ApplyRow(engine, row, app);
    if (!status.ok()) return status;
  }
  return NetworkStatus::Success();
}

NetworkStatus AllowLocalTraffic(HANDLE engine) {
  return ApplyRows(engine, kLocalTrafficRows, nullptr);
}

NetworkStatus BlockTcpUdp(HANDLE engine) { return ApplyRows(engine, kTcpUdpBlockRows, nullptr); }

NetworkStatus AllowAppLocalTraffic(HANDLE engine, const std::wstring& app,
                                   AppIdLookup& identifiers) {
  const ForApp for_app{app, identifiers};
  return ApplyRows(engine, kLocalTrafficRows, &for_app);
}

NetworkStatus BlockAppTcpUdp(HANDLE engine, const std::wstring& app, AppIdLookup& identifiers) {
  const ForApp for_app{app, identifiers};
  return ApplyRows(engine, kTcpUdpBlockRows, &for_app);
}

NetworkStatus AllowApp(HANDLE engine, const std::wstring& app, AppIdLookup& identifiers) {
  const ForApp for_app{app, identifiers};
  return ApplyRow(engine, kAppPermitRow, &for_app);
}

NetworkStatus RestrictAllToVpn(HANDLE engine) {
  DebugLog(L"RestrictAllToVpn.");
  const NetworkStatus status = AllowLocalTraffic(engine);
  return status.ok() ? BlockTcpUdp(engine) : status;
}

// Adds a permit for each site entry that parses, and logs how many were
// added; an entry that fails is left out.
void AllowSites(HANDLE engine, const std::vector<std::wstring>& site_ips) {
  if (site_ips.empty()) return;
  std::vector<FWP_V4_ADDR_AND_MASK> entries;
  for (const std::wstring& text : site_ips) {
    FWP_V4_ADDR_AND_MASK entry{};
    if (ParseIpv4Prefix(text, entry)) entries.push_back(entry);
  }
  unsigned added = 0;
  for (const FWP_V4_ADDR_AND_MASK& entry : entries) {
    if (ApplyRow(engine, kSitePermitRow, nullptr, &entry).ok()) ++added;
  }
  DebugLog(L"C++: site rules added: " + std::to_wstring(added));
}

// Deletes every filter of ours, the blocks first, so that at no moment are
// they in force without their permits.
NetworkStatus RemoveAllOwnFilters(HANDLE engine) {
  // Reports the second pass alone: it takes every filter of ours, a block the
  // first pass left included, so it alone says whether any was left behind.
  BestEffort(DeleteOwnFilters(engine, wfp::kSublayerUniversal,
                              std::wstring(kFilterNamePrefix) + L"Block"));
  return DeleteOwnFilters(engine, wfp::kSublayerUniversal, kFilterNamePrefix);
}

// Replaces the self permits, with the operation's lookup: inside an enable,
// the enable's.
NetworkStatus ExcludeSelfWfp(AppIdLookup& identifiers) {
  // Reads the client's path whole, however deep the client is installed: a
  // cut-off path would name another file.
  const std::wstring self = platform::GetModulePath();
  if (self.empty()) {
    const DWORD error = GetLastError();
    DebugLogCode(L"C++: Failed to get self file name. Error: ", error);
    return NetworkStatus::Failure(NetworkStep::kReadClientPath, error);
  }
  win_resources::ScopedWfpEngine engine;
  NetworkStatus status = OpenFilterEngine(engine);
  if (!status.ok()) return status;
  // Goes on when an earlier self permit stays: it permits only the client or
  // the service, which the new ones permit too.
  BestEffort(DeleteOwnFilters(engine.get(), wfp::kSublayerUniversal,
                              std::wstring(kFilterNamePrefix) + L"Allow Self"));
  const ForApp client{self, identifiers};
  status = ApplyRow(engine.get(), kExcludeSelfRow, &client);
  if (!status.ok()) return status;
  const std::wstring service =
      platform::ParentFolder(self) + L"\\" + platform::kServiceExecutableName;
  const ForApp for_service{service, identifiers};
  return ApplyRow(engine.get(), kExcludeSelfRow, &for_service);
}

// Adds the rules of mode after the self permits.
NetworkStatus ApplyMode(HANDLE engine, const std::wstring& mode,
                        const std::vector<std::wstring>& apps,
                        const std::vector<std::wstring>& site_ips, AppIdLookup& identifiers) {
  if (mode == kModeInclude) {
    for (const std::wstring& app : apps) {
      // Skips an application whose identifier cannot be found, and the enable
      // still succeeds: a filter whose application condition has no
      // identifier would match every application, so AddFilter refuses it,
      // and one application this machine cannot name must not cost the
      // others their rules. The blocks follow only a complete set of
      // permits, so that they are never in force without them.
      if (AllowAppLocalTraffic(engine, app, identifiers).ok()) {
        BestEffort(BlockAppTcpUdp(engine, app, identifiers));
      }
    }
    return NetworkStatus::Success();
  }
  if (mode == kModeExclude) {
    const NetworkStatus status = RestrictAllToVpn(engine);
    if (!status.ok()) return status;
    // Skips an application whose identifier cannot be found, for the same
    // reasons: without its permit its traffic stays under the blocks, as the
    // traffic of every application the list does not name.
    for (const std::wstring& app : apps) BestEffort(AllowApp(engine, app, identifiers));
    AllowSites(engine, site_ips);
    return status;
  }
  if (mode == kKillSwitchModeOff) return RestrictAllToVpn(engine);
  return NetworkStatus::Failure(NetworkStep::kChooseMode, ERROR_INVALID_PARAMETER);
}

}  // namespace

NetworkStatus ExcludeSelfWfp() {
  AppIdLookup identifiers({});
  return ExcludeSelfWfp(identifiers);
}

NetworkStatus EnableKillSwitch(const std::vector<std::wstring>& apps, const std::wstring& mode,
                               const std::vector<std::wstring>& site_ips) {
  win_resources::ScopedWfpEngine engine;
  NetworkStatus status = OpenFilterEngine(engine);
  if (!status.ok()) return status;
  DebugLog(mode);
  // Fails the enable when a filter of an earlier policy could not be deleted:
  // that filter (a block above all) would stay in force beside the new ones.
  status = DeleteOwnFilters(engine.get(), wfp::kSublayerUniversal, kFilterNamePrefix);
  std::wstring app_texts;
  for (const std::wstring& app : apps) app_texts += app;
  DebugLog(L"killSwitchEnable. " + mode + L" " + app_texts);

  // Looks each application up once for the whole enable; nothing of it is
  // kept for the next.
  AppIdLookup identifiers(apps);
  if (status.ok()) status = ExcludeSelfWfp(identifiers);
  if (status.ok()) status = ApplyMode(engine.get(), mode, apps, site_ips, identifiers);
  if (status.ok()) return status;
  DebugLog(L"C++: Failed to enable Kill Switch.");
  // Answers the failure that ended the enable; what the clean-up could not
  // remove it has logged.
  BestEffort(RemoveAllOwnFilters(engine.get()));
  return status;
}

NetworkStatus DisableKillSwitch() {
  win_resources::ScopedWfpEngine engine;
  const NetworkStatus opened = OpenFilterEngine(engine);
  if (!opened.ok()) return opened;
  // Fails when a filter stayed, since it keeps blocking: that is not
  // "disabled".
  return RemoveAllOwnFilters(engine.get());
}

}  // namespace mvutils
