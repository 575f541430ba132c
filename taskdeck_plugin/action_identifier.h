// The action identifier that names a jump-list task everywhere it travels:
// in "setItems", in the task link, in the launch argument and in the
// forwarding message.
#ifndef TASKDECK_PLUGIN_ACTION_IDENTIFIER_H_
#define TASKDECK_PLUGIN_ACTION_IDENTIFIER_H_

#include <cstddef>
#include <string_view>

namespace taskdeck {

constexpr size_t kMaxActionIdentifierLength = 64;

// Answers true when utf8 is 1 to 64 bytes, each an ASCII letter or digit or
// one of "-.:_". Judges the UTF-8 bytes, so anything outside ASCII fails.
bool IsValidActionIdentifier(std::string_view utf8);

}  // namespace taskdeck

#endif  // TASKDECK_PLUGIN_ACTION_IDENTIFIER_H_
