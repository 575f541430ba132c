// UTF-8 (the channel's text) to UTF-16 (the Windows API's) and back.
#ifndef MVUTILS_PLUGIN_TEXT_CONVERSION_H_
#define MVUTILS_PLUGIN_TEXT_CONVERSION_H_

#include <string>

namespace mvutils {

// Whole strings with their explicit length, embedded NULs included. Invalid
// sequences become U+FFFD; a failed conversion gives the empty string.
std::wstring Utf8ToWide(const std::string& utf8);
std::string WideToUtf8(const std::wstring& wide);

}  // namespace mvutils

#endif  // MVUTILS_PLUGIN_TEXT_CONVERSION_H_
