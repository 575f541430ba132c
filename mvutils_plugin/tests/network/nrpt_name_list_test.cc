// The plain rules of the NRPT rule: the name list, joining, the multi-string.
#include "network/nrpt_name_list.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace mvutils {
namespace {

using Texts = std::vector<std::wstring>;
using namespace std::string_literals;

struct NameListCase {
  const char* label;
  Texts domains;
  Texts names;
};

TEST(NrptNameListTest, BuildsTwoNamesPerUsableDomain) {
  const NameListCase cases[] = {
      {"mixed list",
       {L"example.com", L".corp.example", L"..", L""},
       {L"example.com", L".example.com", L"corp.example", L".corp.example"}},
      {"every leading dot goes", {L"..example.com"}, {L"example.com", L".example.com"}},
      {"nothing else changes",
       {L" Example.COM ", L"a..b", L"x.", L"x."},
       {L" Example.COM ", L". Example.COM ", L"a..b", L".a..b", L"x.", L".x.", L"x.", L".x."}},
      {"only dots or empty", {L".", L"...", L""}, {}},
      {"embedded NUL skipped",
       {L"bad\0.example"s, L"\0"s, L".ok.example"},
       {L"ok.example", L".ok.example"}},
      {"NUL after the dots", {L"..\0x"s}, {}},
  };
  for (const NameListCase& c : cases) {
    EXPECT_EQ(BuildNrptNameList(c.domains), c.names) << c.label;
  }
}

struct JoinCase {
  const char* label;
  Texts elements;
  const wchar_t* separator;
  std::wstring joined;
};

TEST(NrptNameListTest, JoinsWithSeparatorOnlyAfterText) {
  const JoinCase cases[] = {
      {"two servers", {L"10.8.0.1", L"10.8.0.2"}, L";", L"10.8.0.1;10.8.0.2"},
      {"empty first element", {L"", L"10.8.0.1"}, L";", L"10.8.0.1"},
      {"empty last element", {L"10.8.0.1", L""}, L";", L"10.8.0.1;"},
      {"empty in the middle", {L"a", L"", L"b"}, L";", L"a;;b"},
      {"only empty elements", {L"", L""}, L";", L""},
      {"no elements", {}, L";", L""},
      {"log separator", {L"example.com", L".example.com"}, L", ", L"example.com, .example.com"},
  };
  for (const JoinCase& c : cases) {
    EXPECT_EQ(JoinWithSeparator(c.elements, c.separator), c.joined) << c.label;
  }
}

TEST(NrptNameListTest, MultiStringEndsEachNameAndTheList) {
  EXPECT_EQ(ToMultiString({L"example.com", L".example.com"}), L"example.com\0.example.com\0\0"s);
  EXPECT_EQ(ToMultiString({L"a"}).size(), 3u);
}

TEST(NrptNameListTest, FindsAnElementHoldingNulWherever) {
  EXPECT_TRUE(AnyHoldsNul({L"10.8.0.1", L"10.8.0.2\0x"s}));
  EXPECT_TRUE(AnyHoldsNul({L"\0"s, L"10.8.0.1"}));
  EXPECT_FALSE(AnyHoldsNul({L"", L"not an address", L"10.8.0.1"}));
  EXPECT_FALSE(AnyHoldsNul({}));
}

}  // namespace
}  // namespace mvutils
