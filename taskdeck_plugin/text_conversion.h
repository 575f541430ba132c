// UTF-8 (the channel's and the forwarding message's text) to UTF-16 (the
// Windows API's) and back.
#ifndef TASKDECK_PLUGIN_TEXT_CONVERSION_H_
#define TASKDECK_PLUGIN_TEXT_CONVERSION_H_

#include <string>

namespace taskdeck {

// Whole strings with their explicit length. Invalid sequences become U+FFFD;
// a failed conversion gives the empty string.
std::wstring Utf8ToWide(const std::string& utf8);
std::string WideToUtf8(const std::wstring& wide);

}  // namespace taskdeck

#endif  // TASKDECK_PLUGIN_TEXT_CONVERSION_H_
