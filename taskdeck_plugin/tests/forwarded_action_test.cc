#include "forwarding_message.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace taskdeck {
namespace {

struct PayloadCase {
  const char* name;
  std::string bytes;
  DWORD size;  // cbData, which may lie about bytes
  bool null_data;
  std::optional<std::string> action;
};

TEST(ForwardedActionTest, TakesOnlyAValidIdentifierPayload) {
  const std::string longest(64, 'b');
  const std::string too_long(65, 'b');
  const PayloadCase cases[] = {
      {"identifier", "connect", 7, false, "connect"},
      {"64 bytes", longest, 64, false, longest},
      {"65 bytes", too_long, 65, false, std::nullopt},
      {"empty and null", "", 0, true, std::nullopt},
      {"size without data", "", 7, true, std::nullopt},
      {"invalid bytes", "bad/id", 6, false, std::nullopt},
      {"terminator counted in", std::string("ok\0", 3), 3, false, std::nullopt},
      {"size shorter than the text", "connect", 4, false, "conn"},
  };
  for (const PayloadCase& test_case : cases) {
    COPYDATASTRUCT data = {};
    data.dwData = kForwardMessageTag;
    data.cbData = test_case.size;
    data.lpData = test_case.null_data ? nullptr : const_cast<char*>(test_case.bytes.data());
    EXPECT_EQ(ForwardedAction(data), test_case.action) << test_case.name;
  }
}

TEST(ForwardedActionTest, RecognisesOnlyTaggedCopyData) {
  COPYDATASTRUCT tagged = {kForwardMessageTag, 0, nullptr};
  COPYDATASTRUCT other = {0x12345678, 0, nullptr};
  COPYDATASTRUCT upper_bits = {kForwardMessageTag | (ULONG_PTR{1} << 40), 0, nullptr};
  const auto as_lparam = [](COPYDATASTRUCT& data) { return reinterpret_cast<LPARAM>(&data); };
  EXPECT_EQ(AsForwardMessage(WM_COPYDATA, as_lparam(tagged)), &tagged);
  EXPECT_EQ(AsForwardMessage(WM_COPYDATA, as_lparam(other)), nullptr);
  EXPECT_EQ(AsForwardMessage(WM_COPYDATA, as_lparam(upper_bits)), nullptr);
  EXPECT_EQ(AsForwardMessage(WM_COPYDATA, 0), nullptr);
  EXPECT_EQ(AsForwardMessage(WM_SETTEXT, as_lparam(tagged)), nullptr);
}

}  // namespace
}  // namespace taskdeck
