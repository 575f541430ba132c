// The entries of the channel "mvutils": one per method, with the failure
// answers and cleanup their rows name (the errors they answer:
// channel_errors.h). The inventory's are defined in
// inventory_entries.cc, the network policy's in network_entries.cc, so that
// neither the lookup code nor network/ needs a Flutter type.
#ifndef MVUTILS_PLUGIN_CHANNEL_ENTRIES_H_
#define MVUTILS_PLUGIN_CHANNEL_ENTRIES_H_

#include <flutter/encodable_value.h>
#include <method_entries/method_entry.h>

#include "channel_errors.h"

namespace mvutils {

class MvUtilsPlugin;

using method_entries::EntryProgress;
using method_entries::Outcome;

// Each runs one method and gets the call's argument (null when the call has
// none).
Outcome HandleGetProcessList(MvUtilsPlugin& plugin, const flutter::EncodableValue* argument,
                             EntryProgress& progress);
Outcome HandleGetProcessIcon(MvUtilsPlugin& plugin, const flutter::EncodableValue* argument,
                             EntryProgress& progress);
Outcome HandleResolveApp(MvUtilsPlugin& plugin, const flutter::EncodableValue* argument,
                         EntryProgress& progress);
Outcome HandleExcludeSelfWfp(MvUtilsPlugin& plugin, const flutter::EncodableValue* argument,
                             EntryProgress& progress);
Outcome HandleKillSwitchEnable(MvUtilsPlugin& plugin, const flutter::EncodableValue* argument,
                               EntryProgress& progress);
// Sets the NRPT rule ("nrptEnable") from a map with the lists "domains" and
// "dnsServers".
Outcome HandleNrptEnable(MvUtilsPlugin& plugin, const flutter::EncodableValue* argument,
                         EntryProgress& progress);
// Removes the NRPT rule ("nrptDisable") and ignores the argument.
Outcome HandleNrptDisable(MvUtilsPlugin& plugin, const flutter::EncodableValue* argument,
                          EntryProgress& progress);
Outcome HandleKillSwitchDisable(MvUtilsPlugin& plugin, const flutter::EncodableValue* argument,
                                EntryProgress& progress);
// Answers {"name": Geo\Name, "nation": Geo\Nation} and ignores the argument.
Outcome HandleGetRegionCountry(MvUtilsPlugin& plugin, const flutter::EncodableValue* argument,
                               EntryProgress& progress);

// Each answers what an inventory operation gives when it finds nothing: the
// inventory's entries have no error of their own, so a call that failed
// part-way answers that.
Outcome NoProcesses();      // the empty list
Outcome NoIcon();           // the empty string
Outcome NothingResolved();  // the map of nothing found
Outcome NoRegion();         // both values empty

// Removes every filter of ours: after an enable stopped part-way the blocks
// could stay in force without the permits the interface asked for, and a
// disable stopped part-way (the blocks go first) tries the removal once more.
void RemoveKillSwitch(MvUtilsPlugin& plugin);

// Removes the NRPT rule of ours: an enable stopped part-way may have removed
// the earlier rule and left the new key without all its values, a rule the
// interface did not ask for.
void RemoveNrptRule(MvUtilsPlugin& plugin);

}  // namespace mvutils

#endif  // MVUTILS_PLUGIN_CHANNEL_ENTRIES_H_
