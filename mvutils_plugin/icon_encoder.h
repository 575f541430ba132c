// An executable's icon as base64 PNG text ("getProcessIcon").
#ifndef MVUTILS_PLUGIN_ICON_ENCODER_H_
#define MVUTILS_PLUGIN_ICON_ENCODER_H_

#include <cstdint>
#include <string>
#include <vector>

namespace mvutils {

// Holds the standard base64 alphabet (RFC 4648, section 4).
inline constexpr char kBase64Alphabet[] =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// Returns the first icon of the file at 256 x 256 as base64 PNG; empty when
// no icon could be made.
std::string GetFileIconBase64(const std::wstring& path);

// Returns the PNG bytes of that icon; empty when no whole PNG could be made.
std::vector<std::uint8_t> ExtractIconPng(const std::wstring& path);

// Encodes bytes as base64, padded with '=' and without line breaks; empty for
// no bytes.
std::string Base64Encode(const std::vector<std::uint8_t>& bytes);

}  // namespace mvutils

#endif  // MVUTILS_PLUGIN_ICON_ENCODER_H_
