#include "action_identifier.h"

namespace taskdeck {

namespace {

struct ByteRange {
  unsigned char first;
  unsigned char last;
};

// Lists the bytes an identifier may hold.
constexpr ByteRange kAllowedBytes[] = {
    {'-', '.'}, {'0', '9'}, {':', ':'}, {'A', 'Z'}, {'_', '_'}, {'a', 'z'},
};

bool IsAllowedByte(unsigned char byte) {
  for (const ByteRange& range : kAllowedBytes) {
    if (byte >= range.first && byte <= range.last) return true;
  }
  return false;
}

}  // namespace

bool IsValidActionIdentifier(std::string_view utf8) {
  if (utf8.empty() || utf8.size() > kMaxActionIdentifierLength) return false;
  for (char byte : utf8) {
    if (!IsAllowedByte(static_cast<unsigned char>(byte))) return false;
  }
  return true;
}

}  // namespace taskdeck
