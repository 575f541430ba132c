// Every error the channel "taskdeck" answers, each named once: the code and
// the message the interface hears.
#ifndef TASKDECK_PLUGIN_CHANNEL_ERRORS_H_
#define TASKDECK_PLUGIN_CHANNEL_ERRORS_H_

#include <windows.h>

#include <cstdint>
#include <string>

#include <method_entries/method_entry.h>

namespace taskdeck {

using method_entries::EntryError;

// Answers a "setItems" argument that is no list of valid tasks.
inline constexpr EntryError kInvalidItemsError = {"invalid_items", "Malformed shortcut list"};

// Names the error of a jump list that could not be published, whose message
// is "HRESULT " and the failing HRESULT in signed decimal (JumpListFailedMessage).
inline constexpr char kJumpListFailedCode[] = "jump_list_failed";

// Returns the message of kJumpListFailedCode for the HRESULT that failed.
inline std::string JumpListFailedMessage(HRESULT failed) {
  return "HRESULT " + std::to_string(static_cast<int32_t>(failed));
}

// Each answers a call that failed part-way, as the interface hears it. A
// "setItems" that ran out of memory answers as a jump list that failed with
// E_OUTOFMEMORY (0x8007000E) would.
inline constexpr EntryError kSetItemsFailed = {kJumpListFailedCode, "HRESULT -2147024882"};
inline constexpr EntryError kReadyFailed = {"ready_failed", "Cannot hand over the queued tasks"};

}  // namespace taskdeck

#endif  // TASKDECK_PLUGIN_CHANNEL_ERRORS_H_
