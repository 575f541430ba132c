// Kill switch and split tunnel as WFP filters.
#ifndef MVUTILS_PLUGIN_NETWORK_KILL_SWITCH_H_
#define MVUTILS_PLUGIN_NETWORK_KILL_SWITCH_H_

#include <string>
#include <vector>

#include "network_status.h"

namespace mvutils {

// Replaces the two self permits: the client executable and the VPN service
// beside it may always communicate.
NetworkStatus ExcludeSelfWfp();

// Names the mode without per-application rules, which an absent mode also
// means.
inline constexpr wchar_t kKillSwitchModeOff[] = L"PerAppProxyMode.off";

// Replaces every filter of the client by the policy of mode, one of
// "PerAppProxyMode.off", ".exclude" or ".include". Leaves no filter of the
// client on failure.
NetworkStatus EnableKillSwitch(const std::vector<std::wstring>& apps, const std::wstring& mode,
                               const std::vector<std::wstring>& site_ips);

// Removes every filter of the client; fails when one could not be removed.
NetworkStatus DisableKillSwitch();

}  // namespace mvutils

#endif  // MVUTILS_PLUGIN_NETWORK_KILL_SWITCH_H_
