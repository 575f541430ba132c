// Randomised inputs for the text parsers that need Windows to run (they call
// InetPtonW, iswdigit of the C runtime, or take Windows types), so they are
// fuzzed here under Wine rather than natively: each must keep its
// contract's shape for every input, and none may crash.
#include <gtest/gtest.h>
#include <platform/path_helpers.h>

#include <cwctype>
#include <random>
#include <string>

#include "app_resolver.h"
#include "network/condition_values.h"
#include "network/wfp_filters.h"

namespace {

constexpr int kIterations = 20000;

// Mostly characters the parser cares about, with NULs and non-ASCII mixed in.
std::wstring RandomText(std::mt19937& random, const std::wstring& alphabet) {
  std::uniform_int_distribution<int> length(0, 40);
  std::uniform_int_distribution<int> pick(0, static_cast<int>(alphabet.size()) + 3);
  std::wstring text;
  for (int i = length(random); i > 0; --i) {
    const int k = pick(random);
    if (k < static_cast<int>(alphabet.size())) {
      text.push_back(alphabet[k]);
    } else if (k == static_cast<int>(alphabet.size())) {
      text.push_back(L'\0');
    } else {
      text.push_back(static_cast<wchar_t>(std::uniform_int_distribution<int>(1, 0xFFFF)(random)));
    }
  }
  return text;
}

bool IsContiguousMask(uint32_t mask) { return (~mask & (~mask + 1)) == 0; }

TEST(TextParsersFuzz, Ipv4PrefixesParseToNetworkAndContiguousMask) {
  std::mt19937 random(20261220);
  int accepted = 0;
  for (int i = 0; i < kIterations; ++i) {
    const std::wstring text = RandomText(random, L"0123456789..../ 0123");
    FWP_V4_ADDR_AND_MASK parsed = {};
    if (!mvutils::ParseIpv4Prefix(text, parsed)) continue;
    ++accepted;
    ASSERT_TRUE(IsContiguousMask(parsed.mask)) << "mask of " << testing::PrintToString(text);
    ASSERT_EQ(parsed.addr & ~parsed.mask, 0u)
        << "host bits left in " << testing::PrintToString(text);
    // What the filter name shows parses back to the same prefix.
    FWP_V4_ADDR_AND_MASK again = {};
    ASSERT_TRUE(
        mvutils::ParseIpv4Prefix(mvutils::FormatAddressPrefix(parsed.addr, parsed.mask), again));
    ASSERT_EQ(again.addr, parsed.addr);
    ASSERT_EQ(again.mask, parsed.mask);
  }
  EXPECT_GT(accepted, 0) << "the generator must reach valid prefixes too";
}

TEST(TextParsersFuzz, ResolverTextRulesOnlyEverCutTheirOwnPart) {
  std::mt19937 random(4242);
  for (int i = 0; i < kIterations; ++i) {
    const std::wstring text = RandomText(random, L"C:\\a.exe\",,-0129 \t\r\n\"");
    const std::string shown = testing::PrintToString(text);

    const std::wstring stripped = platform::StripIconIndex(text);
    if (stripped != text) {
      // Only a trailing ",", ",N" or ",-N" goes, from the last comma on.
      ASSERT_EQ(text.rfind(L','), stripped.size()) << shown;
      std::wstring tail = text.substr(stripped.size() + 1);
      if (!tail.empty() && tail[0] == L'-') tail.erase(0, 1);
      if (text.size() != stripped.size() + 1) {
        ASSERT_FALSE(tail.empty()) << shown;
      }
      for (wchar_t c : tail) ASSERT_TRUE(std::iswdigit(c)) << shown;
    }

    const std::wstring unquoted = platform::StripQuotes(text);
    ASSERT_TRUE(unquoted == text || L"\"" + unquoted + L"\"" == text) << shown;

    const std::wstring trimmed = mvutils::TrimWhitespace(text);
    ASSERT_NE(text.find(trimmed), std::wstring::npos) << shown;
    if (!trimmed.empty()) {
      for (wchar_t end : {trimmed.front(), trimmed.back()}) {
        ASSERT_EQ(std::wstring(L" \t\r\n").find(end), std::wstring::npos) << shown;
      }
    }

    const std::wstring file_name = platform::FileNameOf(text);
    ASSERT_EQ(file_name.find_first_of(L"\\/"), std::wstring::npos) << shown;
    ASSERT_TRUE(text.size() >= file_name.size() &&
                text.compare(text.size() - file_name.size(), file_name.size(), file_name) == 0)
        << shown;
  }
}

}  // namespace
