// Every error the channel "taskdeck" answers, each named once: the code and
// the message the interface hears.
#ifndef TASKDECK_PLUGIN_CHANNEL_ERRORS_H_
#define TASKDECK_PLUGIN_CHANNEL_ERRORS_H_

#include <windows.h>

#include <cstddef>
#include <cstdint>
#include <string>

#include <method_entries/method_entry.h>

namespace taskdeck {

using method_entries::EntryError;

// Answers a "setItems" argument that is no list of valid tasks.
inline constexpr EntryError kInvalidItemsError = {"invalid_items", "Malformed shortcut list"};

// Names the error of a jump list that could not be published, whose message
// is "HRESULT " and the failing HRESULT in signed decimal (HresultMessage).
inline constexpr char kJumpListFailedCode[] = "jump_list_failed";

// Holds "HRESULT " and an HRESULT in signed decimal, as a C string.
struct HresultMessage {
  explicit constexpr HresultMessage(HRESULT failed) : text{'H', 'R', 'E', 'S', 'U', 'L', 'T', ' '} {
    std::size_t length = 8;
    // Counts in the negative range, which holds every 32-bit value.
    const int32_t value = static_cast<int32_t>(failed);
    int32_t rest = value < 0 ? value : -value;
    char digits[10] = {};
    std::size_t count = 0;
    do {
      digits[count++] = static_cast<char>('0' - rest % 10);
      rest /= 10;
    } while (rest != 0);
    if (value < 0) text[length++] = '-';
    while (count > 0) text[length++] = digits[--count];
  }

  char text[20];  // "HRESULT -2147483648" and its NUL
};

// Returns the message of kJumpListFailedCode for the HRESULT that failed.
inline std::string JumpListFailedMessage(HRESULT failed) { return HresultMessage(failed).text; }

// Each answers a call that failed part-way, as the interface hears it. A
// "setItems" that ran out of memory answers as a jump list that failed with
// E_OUTOFMEMORY would.
inline constexpr HresultMessage kOutOfMemoryMessage(E_OUTOFMEMORY);
inline constexpr EntryError kJumpListFailedError = {kJumpListFailedCode, kOutOfMemoryMessage.text};
inline constexpr EntryError kReadyFailedError = {"ready_failed",
                                                 "Cannot hand over the queued tasks"};

}  // namespace taskdeck

#endif  // TASKDECK_PLUGIN_CHANNEL_ERRORS_H_
