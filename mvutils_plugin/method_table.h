// The methods of the channel "mvutils" and the entry that answers each.
#ifndef MVUTILS_PLUGIN_METHOD_TABLE_H_
#define MVUTILS_PLUGIN_METHOD_TABLE_H_

#include <method_entries/guarded_call.h>
#include <method_entries/method_entry.h>

#include "channel_entries.h"

namespace mvutils {

using MethodEntry = method_entries::MethodEntry<MvUtilsPlugin>;
using method_entries::ErrorAnswer;

// Lists the methods in the order they are tested; the first equal name wins.
// Each row holds the name, the entry, the failure answer, the cleanup and
// what runs once the answer is given.
inline constexpr MethodEntry kMethodTable[] = {
    {"getProcessList", HandleGetProcessList, NoProcesses, nullptr, nullptr},
    {"getProcessIcon", HandleGetProcessIcon, NoIcon, nullptr, nullptr},
    {"resolveApp", HandleResolveApp, NothingResolved, nullptr, nullptr},
    // Needs no cleanup: stopped part-way, the step leaves what its own
    // failure leaves, at most one self permit and the rest of the policy as
    // it was.
    {"excludeSelfWFP", HandleExcludeSelfWfp, ErrorAnswer<kExcludeSelfWfpError>, nullptr, nullptr},
    {"killSwitchEnable", HandleKillSwitchEnable, ErrorAnswer<kKillSwitchEnableError>,
     RemoveKillSwitch, nullptr},
    {"nrptEnable", HandleNrptEnable, ErrorAnswer<kNrptEnableError>, nullptr, nullptr},
    {"nrptDisable", HandleNrptDisable, ErrorAnswer<kNrptDisableError>, nullptr, nullptr},
    {"killSwitchDisable", HandleKillSwitchDisable, ErrorAnswer<kKillSwitchDisableError>,
     RemoveKillSwitch, nullptr},
    {"getRegionCountry", HandleGetRegionCountry, NoRegion, nullptr, nullptr},
};

// Answers a name no row has with not implemented, and leaves it to the
// wrapper when even that cannot be given; follows a failure answer that
// cannot be given with not implemented.
inline constexpr method_entries::GuardFallbacks kGuardFallbacks = {nullptr, true};

}  // namespace mvutils

#endif  // MVUTILS_PLUGIN_METHOD_TABLE_H_
