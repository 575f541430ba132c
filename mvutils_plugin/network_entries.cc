// The channel entries of the network policy: each checks its argument, runs
// its operation in network/ and returns what to answer. The policy itself
// knows nothing of the channel or of Flutter's types.
#include <string>
#include <vector>

#include "channel_arguments.h"
#include "channel_entries.h"
#include "channel_errors.h"
#include "network/kill_switch.h"
#include "network/nrpt_rules.h"

namespace mvutils {

Outcome HandleExcludeSelfWfp(MvUtilsPlugin& /*plugin*/, const flutter::EncodableValue* /*argument*/,
                             EntryProgress& /*progress*/) {
  return Outcome::SuccessOr(ExcludeSelfWfp().ok(), kKillSwitchSelfError);
}

Outcome HandleKillSwitchEnable(MvUtilsPlugin& /*plugin*/, const flutter::EncodableValue* argument,
                               EntryProgress& progress) {
  const auto* arguments = std::get_if<flutter::EncodableMap>(argument);
  if (arguments == nullptr) return Outcome::Error(kKillSwitchRangeError);
  const std::vector<std::wstring> apps = GetStringListArg(*arguments, "apps");
  const std::wstring mode = GetStringArg(*arguments, "mode", kKillSwitchModeOff);
  const std::vector<std::wstring> site_ips = GetStringListArg(*arguments, "siteIps");
  progress.ChangesState();
  return Outcome::SuccessOr(EnableKillSwitch(apps, mode, site_ips).ok(), kKillSwitchEnableError);
}

Outcome HandleKillSwitchDisable(MvUtilsPlugin& /*plugin*/,
                                const flutter::EncodableValue* /*argument*/,
                                EntryProgress& progress) {
  progress.ChangesState();
  return Outcome::SuccessOr(DisableKillSwitch().ok(), kKillSwitchDisableError);
}

void RemoveKillSwitch(MvUtilsPlugin& /*plugin*/) {
  // Runs before the row's failure answer, which the call gets whatever the
  // removal leaves; the removal logs what it could not delete.
  BestEffort(DisableKillSwitch());
}

Outcome HandleNrptEnable(MvUtilsPlugin& /*plugin*/, const flutter::EncodableValue* argument,
                         EntryProgress& progress) {
  const auto* arguments = std::get_if<flutter::EncodableMap>(argument);
  if (arguments == nullptr) return Outcome::Error(kNrptRangeError);
  const std::vector<std::wstring> dns_servers = GetStringListArg(*arguments, "dnsServers");
  const std::vector<std::wstring> domains = GetStringListArg(*arguments, "domains");
  progress.ChangesState();
  return Outcome::SuccessOr(SetNrptRules(domains, dns_servers).ok(), kNrptEnableError);
}

void RemoveNrptRule(MvUtilsPlugin& /*plugin*/) {
  // Runs before the row's failure answer, which the call gets whatever the
  // removal leaves; the removal logs what it could not delete.
  BestEffort(DisableNrpt());
}

Outcome HandleNrptDisable(MvUtilsPlugin& /*plugin*/, const flutter::EncodableValue* /*argument*/,
                          EntryProgress& /*progress*/) {
  return Outcome::SuccessOr(DisableNrpt().ok(), kNrptDisableError);
}

}  // namespace mvutils
