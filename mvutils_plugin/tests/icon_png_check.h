// What a user of the icon text can check: it decodes to one whole PNG image.
#ifndef MVUTILS_PLUGIN_TESTS_ICON_PNG_CHECK_H_
#define MVUTILS_PLUGIN_TESTS_ICON_PNG_CHECK_H_

#include <cstdint>
#include <string>
#include <vector>

namespace inventory_test {

// Strict decoding: empty when text is not padded base64 of the standard
// alphabet.
std::vector<std::uint8_t> DecodeBase64(const std::string& text);

struct PngFacts {
  bool signature = false;       // the eight PNG signature bytes
  bool ends_with_iend = false;  // the image's last chunk is there
  std::uint32_t width = 0;
  std::uint32_t height = 0;
};
PngFacts ReadPngFacts(const std::vector<std::uint8_t>& png);

}  // namespace inventory_test

#endif  // MVUTILS_PLUGIN_TESTS_ICON_PNG_CHECK_H_
