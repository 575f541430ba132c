// The channel entries of the network policy: each checks its argument, runs
// its operation in network/ and answers. The policy itself knows nothing of
// the channel or of Flutter's types.
#include <string>
#include <vector>

#include "answer_guard.h"
#include "channel_arguments.h"
#include "channel_entries.h"
#include "network/kill_switch.h"
#include "network/nrpt_rules.h"

namespace mvutils {

namespace {

// The error each entry answers when its operation fails.
constexpr EntryError kExcludeSelfWfpError = {"KILL_SWITCH_SELF", "Can't add self rule"};
constexpr EntryError kKillSwitchEnableError = {"KILL_SWITCH_ENABLE", "Cant enable Kill Switch"};
constexpr EntryError kKillSwitchDisableError = {"KILL_SWITCH_DISABLE", "Cant disable Kill Switch"};
constexpr EntryError kNrptEnableError = {"NRPT_ENABLE", "Cant set NRPT rules"};
constexpr EntryError kNrptDisableError = {"NRPT_DISABLE", "Cant remove NRPT rules"};

}  // namespace

void HandleExcludeSelfWfp(const flutter::EncodableValue* /*argument*/, MethodResult& result) {
  // Stopped part-way, the step leaves what its own failure leaves: at most
  // one self permit, and the rest of the policy as it was.
  AnswerGuarded(
      result, [&result] { AnswerDone(result, ExcludeSelfWfp().ok(), kExcludeSelfWfpError); },
      [&result] { AnswerError(result, kExcludeSelfWfpError); });
}

void HandleKillSwitchEnable(const flutter::EncodableValue* argument, MethodResult& result) {
  bool filters_touched = false;
  AnswerGuarded(
      result,
      [argument, &result, &filters_touched] {
        const auto* map =
            argument == nullptr ? nullptr : std::get_if<flutter::EncodableMap>(argument);
        if (map == nullptr) {
          // Answers the message that the interface's contract fixes for this
          // code, although the argument is a map; it stays as it is.
          result.Error("KILL_SWITCH_RANGE", "Expected a list of strings");
          return;
        }
        std::vector<std::wstring> apps = GetStringListArg(*map, "apps");
        std::wstring mode = GetStringArg(*map, "mode", kKillSwitchModeOff);
        std::vector<std::wstring> site_ips = GetStringListArg(*map, "siteIps");
        filters_touched = true;
        AnswerDone(result, EnableKillSwitch(apps, mode, site_ips).ok(), kKillSwitchEnableError);
      },
      // Stopped part-way, the blocks could stay in force without the permits
      // the interface asked for: every filter of ours goes, as after a failed
      // enable.
      [&result, &filters_touched] {
        if (filters_touched) DisableKillSwitch();
        AnswerError(result, kKillSwitchEnableError);
      });
}

void HandleKillSwitchDisable(const flutter::EncodableValue* /*argument*/, MethodResult& result) {
  AnswerGuarded(
      result, [&result] { AnswerDone(result, DisableKillSwitch().ok(), kKillSwitchDisableError); },
      // Stopped part-way (the blocks go first), the removal is tried once more.
      [&result] {
        DisableKillSwitch();
        AnswerError(result, kKillSwitchDisableError);
      });
}

void HandleNrptEnable(const flutter::EncodableValue* argument, MethodResult& result) {
  AnswerGuarded(
      result,
      [argument, &result] {
        const auto* arguments = argument ? std::get_if<flutter::EncodableMap>(argument) : nullptr;
        if (arguments == nullptr) {
          result.Error("NRPT_RANGE", "Expected a map of lists");
          return;
        }
        const std::vector<std::wstring> dns_servers = GetStringListArg(*arguments, "dnsServers");
        const std::vector<std::wstring> domains = GetStringListArg(*arguments, "domains");
        AnswerDone(result, SetNrptRules(domains, dns_servers).ok(), kNrptEnableError);
      },
      [&result] { AnswerError(result, kNrptEnableError); });
}

void HandleNrptDisable(const flutter::EncodableValue* /*argument*/, MethodResult& result) {
  AnswerGuarded(
      result, [&result] { AnswerDone(result, DisableNrpt().ok(), kNrptDisableError); },
      [&result] { AnswerError(result, kNrptDisableError); });
}

}  // namespace mvutils
