// The diagnostic lines as a debugger sees them, and the text conversions.
#include <gtest/gtest.h>
#include <platform/text_conversion.h>

#include <string>
#include <vector>

#include "test_support/console_session.h"
#include "test_support/wine_paths.h"

namespace {

TEST(DebugLog, LinesReachTheDebuggerWithUnsignedDecimalCodes) {
  test_support::ConsoleOptions options;
  options.executable = test_support::ExecutableDir() + L"debug_log_probe.exe";
  options.capture_debug_output = true;
  test_support::ConsoleSession probe(options);
  ASSERT_TRUE(probe.started()) << probe.failure();
  ASSERT_EQ(probe.Finish(), 0u);
  const std::vector<std::wstring> expected = {
      L"C++: Failed to open WFP engine. Error: 5",
      L"max 4294967295",
      L"zero 0",
      L"hresult 2147942405",
      L"",  // an empty message still ends its line
      L"C++: done",
  };
  EXPECT_EQ(probe.DebugLines(), expected);
}

TEST(TextConversion, KeepsLengthsAndEmbeddedNuls) {
  using platform::Utf8ToWide;
  using platform::WideToUtf8;
  EXPECT_EQ(Utf8ToWide(""), L"");
  EXPECT_EQ(WideToUtf8(L""), "");
  EXPECT_EQ(Utf8ToWide("\xC3\xA9"), std::wstring(1, 0x00E9));
  EXPECT_EQ(WideToUtf8(std::wstring(1, 0x00E9)), "\xC3\xA9");

  const std::string with_nul("a\0b", 3);
  const std::wstring wide = Utf8ToWide(with_nul);
  EXPECT_EQ(wide, std::wstring(L"a\0b", 3));
  EXPECT_EQ(WideToUtf8(wide), with_nul);

  // Malformed input is replaced, not rejected.
  EXPECT_EQ(Utf8ToWide("a\xFF"), std::wstring(L"a\xFFFD"));
  EXPECT_EQ(WideToUtf8(std::wstring(1, 0xD800)), "\xEF\xBF\xBD");
  // Outside the basic plane: a surrogate pair and back.
  EXPECT_EQ(Utf8ToWide("\xF0\x9F\x98\x80"), std::wstring(L"\xD83D\xDE00"));
}

}  // namespace
