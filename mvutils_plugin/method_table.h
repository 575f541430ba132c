// The methods of the channel "mvutils" and the entry that answers each.
#ifndef MVUTILS_PLUGIN_METHOD_TABLE_H_
#define MVUTILS_PLUGIN_METHOD_TABLE_H_

#include <method_entries/guarded_call.h>
#include <method_entries/method_entry.h>

#include "channel_entries.h"
#include "channel_errors.h"

namespace mvutils {

using MethodEntry = method_entries::MethodEntry<MvUtilsPlugin>;
using method_entries::ErrorAnswer;

// Lists the methods in the order the lookup compares them; the first equal
// name wins.
// The inventory's rows answer what finding nothing answers when a call fails
// part-way; the network's answer their operation's error.
inline constexpr MethodEntry kMethodTable[] = {
    MethodEntry::Plain("getProcessList", HandleGetProcessList, NoProcesses),
    MethodEntry::Plain("getProcessIcon", HandleGetProcessIcon, NoIcon),
    MethodEntry::Plain("resolveApp", HandleResolveApp, NothingResolved),
    // Needs no cleanup: stopped part-way, the step leaves what its own
    // failure leaves, at most one self permit and the rest of the policy as
    // it was.
    MethodEntry::Plain("excludeSelfWFP", HandleExcludeSelfWfp, ErrorAnswer<kKillSwitchSelfError>),
    MethodEntry::WithCleanup("killSwitchEnable", HandleKillSwitchEnable,
                             ErrorAnswer<kKillSwitchEnableError>, RemoveKillSwitch),
    MethodEntry::WithCleanup("nrptEnable", HandleNrptEnable, ErrorAnswer<kNrptEnableError>,
                             RemoveNrptRule),
    MethodEntry::Plain("nrptDisable", HandleNrptDisable, ErrorAnswer<kNrptDisableError>),
    MethodEntry::WithCleanup("killSwitchDisable", HandleKillSwitchDisable,
                             ErrorAnswer<kKillSwitchDisableError>, RemoveKillSwitch),
    MethodEntry::Plain("getRegionCountry", HandleGetRegionCountry, NoRegion),
};

// What the guard answers where no row does (method_entries/guarded_call.h).
inline constexpr auto kGuardFallbacks =
    method_entries::GuardFallbacks::NotImplementedAfterAFailure();

}  // namespace mvutils

#endif  // MVUTILS_PLUGIN_METHOD_TABLE_H_
