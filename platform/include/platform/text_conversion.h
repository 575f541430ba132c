// UTF-8 (the channels' and messages' text) to UTF-16 (the Windows API's)
// and back.
#ifndef PLATFORM_TEXT_CONVERSION_H_
#define PLATFORM_TEXT_CONVERSION_H_

#include <string>

namespace platform {

// Each converts the whole string by its explicit length, embedded NULs
// included. Replaces invalid sequences with U+FFFD; returns the empty string
// when the conversion fails.
std::wstring Utf8ToWide(const std::string& utf8);
std::string WideToUtf8(const std::wstring& wide);

}  // namespace platform

#endif  // PLATFORM_TEXT_CONVERSION_H_
