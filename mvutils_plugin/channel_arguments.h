// Reading the map arguments of channel calls. Wrong types inside a map are
// never errors: they read as absent.
#ifndef MVUTILS_PLUGIN_CHANNEL_ARGUMENTS_H_
#define MVUTILS_PLUGIN_CHANNEL_ARGUMENTS_H_

#include <flutter/encodable_value.h>

#include <string>
#include <vector>

namespace mvutils {

// Returns the string elements of the list under key, converted to UTF-16, in
// list order, skipping elements of other kinds. Returns empty when the key is
// absent or holds no list.
std::vector<std::wstring> GetStringListArg(const flutter::EncodableMap& arguments, const char* key);

// Returns the string under key, converted to UTF-16, or default_value when
// the key is absent or holds another kind.
std::wstring GetStringArg(const flutter::EncodableMap& arguments, const char* key,
                          const std::wstring& default_value);

}  // namespace mvutils

#endif  // MVUTILS_PLUGIN_CHANNEL_ARGUMENTS_H_
