// Every error the channel "mvutils" answers, each named once: the code and
// the message the interface hears. The codes carry their area; the texts are
// the interface's contract and stay as they are, spelling included.
#ifndef MVUTILS_PLUGIN_CHANNEL_ERRORS_H_
#define MVUTILS_PLUGIN_CHANNEL_ERRORS_H_

#include <method_entries/method_entry.h>

namespace mvutils {

using method_entries::EntryError;

// Each answers an argument of the wrong type, before any work. The kill
// switch's message speaks of a list although its argument is a map: that is
// the text the interface knows.
inline constexpr EntryError kIconFilePathError = {"ICON_FILE_PATH", "Expected a file path."};
inline constexpr EntryError kResolveAppError = {"RESOLVE_APP", "Expected a process name or path."};
inline constexpr EntryError kKillSwitchRangeError = {"KILL_SWITCH_RANGE",
                                                     "Expected a list of strings"};
inline constexpr EntryError kNrptRangeError = {"NRPT_RANGE", "Expected a map of lists"};

// Each answers a network operation that failed, and a network call that
// failed part-way.
inline constexpr EntryError kKillSwitchSelfError = {"KILL_SWITCH_SELF", "Can't add self rule"};
inline constexpr EntryError kKillSwitchEnableError = {"KILL_SWITCH_ENABLE",
                                                      "Cant enable Kill Switch"};
inline constexpr EntryError kKillSwitchDisableError = {"KILL_SWITCH_DISABLE",
                                                       "Cant disable Kill Switch"};
inline constexpr EntryError kNrptEnableError = {"NRPT_ENABLE", "Cant set NRPT rules"};
inline constexpr EntryError kNrptDisableError = {"NRPT_DISABLE", "Cant remove NRPT rules"};

}  // namespace mvutils

#endif  // MVUTILS_PLUGIN_CHANNEL_ERRORS_H_
