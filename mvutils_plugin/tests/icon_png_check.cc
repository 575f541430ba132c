#include "icon_png_check.h"

#include <cstring>

namespace inventory_test {

namespace {

constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
constexpr std::uint8_t kPngSignature[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};

std::uint32_t BigEndian32(const std::uint8_t* bytes) {
  return (std::uint32_t{bytes[0]} << 24) | (std::uint32_t{bytes[1]} << 16) |
         (std::uint32_t{bytes[2]} << 8) | bytes[3];
}

}  // namespace

std::vector<std::uint8_t> DecodeBase64(const std::string& text) {
  if (text.size() % 4 != 0) return {};
  std::vector<std::uint8_t> bytes;
  for (size_t group = 0; group < text.size(); group += 4) {
    std::uint32_t bits = 0;
    int padding = 0;
    for (size_t i = 0; i < 4; ++i) {
      const char c = text[group + i];
      const bool last_group = group + 4 == text.size();
      if (c == '=' && last_group && i >= 2) {
        ++padding;
        bits <<= 6;
        continue;
      }
      const char* found = c == '\0' ? nullptr : std::strchr(kAlphabet, c);
      if (found == nullptr || padding > 0) return {};
      bits = (bits << 6) | static_cast<std::uint32_t>(found - kAlphabet);
    }
    bytes.push_back(static_cast<std::uint8_t>(bits >> 16));
    if (padding < 2) bytes.push_back(static_cast<std::uint8_t>(bits >> 8));
    if (padding < 1) bytes.push_back(static_cast<std::uint8_t>(bits));
  }
  return bytes;
}

PngFacts ReadPngFacts(const std::vector<std::uint8_t>& png) {
  PngFacts facts;
  if (png.size() < 33) return facts;
  facts.signature = std::memcmp(png.data(), kPngSignature, sizeof(kPngSignature)) == 0;
  if (std::memcmp(png.data() + 12, "IHDR", 4) == 0) {
    facts.width = BigEndian32(png.data() + 16);
    facts.height = BigEndian32(png.data() + 20);
  }
  // IEND: zero length, the type, and its CRC as the last twelve bytes.
  facts.ends_with_iend = BigEndian32(png.data() + png.size() - 12) == 0 &&
                         std::memcmp(png.data() + png.size() - 8, "IEND", 4) == 0;
  return facts;
}

}  // namespace inventory_test
