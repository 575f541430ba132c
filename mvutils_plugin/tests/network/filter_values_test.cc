// The pure rules that turn texts into filter values, and one filter built
// from its record, as tables.
#include <gtest/gtest.h>

#include <string>

#include "network/condition_values.h"
#include "network/wfp_filters.h"

namespace mvutils_test {
namespace {

TEST(ParseIpv4PrefixTest, AcceptsAndRejectsAsDocumented) {
  struct Case {
    std::wstring text;
    bool ok;
    uint32_t address;
    uint32_t mask;
  } cases[] = {
      {L"10.1.2.3/24", true, 0x0A010200, 0xFFFFFF00},
      {L"10.1.2.3", true, 0x0A010203, 0xFFFFFFFF},
      {L"0.0.0.0/0", true, 0, 0},
      {L"10.0.0.0/08", true, 0x0A000000, 0xFF000000},
      {L"203.0.113.7/24", true, 0xCB007100, 0xFFFFFF00},
      {L"10.0.0.0/33", false, 0, 0},
      {L"10.0.0.0/", false, 0, 0},
      {L"10.0.0.0/008", false, 0, 0},
      {L"10.0.0.0/x", false, 0, 0},
      {L"1.2.3/40", false, 0, 0},
      {L"10.0.0/8", false, 0, 0},
      {L"/8", false, 0, 0},
      {L"10.0.0.1 ", false, 0, 0},
      {L"bad", false, 0, 0},
      // InetPtonW would read up to the NUL and take 10.0.0.1.
      {std::wstring(L"10.0.0.1\0x/8", 12), false, 0, 0},
      {std::wstring(L"10.0.0.1/8\0", 11), false, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << std::string(c.text.begin(), c.text.end()));
    FWP_V4_ADDR_AND_MASK out{};
    EXPECT_EQ(c.ok, mvutils::ParseIpv4Prefix(c.text, out));
    if (c.ok) {
      EXPECT_EQ(c.address, out.addr);
      EXPECT_EQ(c.mask, out.mask);
    }
  }
}

TEST(FormatAddressPrefixTest, PrintsTheAddressUnmasked) {
  EXPECT_EQ(L"127.0.0.1/8", mvutils::FormatAddressPrefix(0x7F000001, 0xFF000000));
  EXPECT_EQ(L"172.16.0.0/12", mvutils::FormatAddressPrefix(0xAC100000, 0xFFF00000));
  EXPECT_EQ(L"1.2.3.4/0", mvutils::FormatAddressPrefix(0x01020304, 0));
  EXPECT_EQ(L"1.2.3.4/32", mvutils::FormatAddressPrefix(0x01020304, 0xFFFFFFFF));
}

TEST(BuildFilterTest, NamesAndWeighsPermitsAndBlocks) {
  mvutils::FilterRecord permit(mvutils::FilterAction::kPermit, 1000);
  permit.name = L"IP 10.0.0.0/8";
  FWPM_FILTER0 filter;
  mvutils::BuildFilter(filter, permit);
  EXPECT_EQ(L"Mirovel V2 Allow IP 10.0.0.0/8", std::wstring(filter.displayData.name));
  EXPECT_EQ(1000u, *filter.weight.uint64);
  EXPECT_EQ(nullptr, filter.filterCondition);
  mvutils::FilterRecord block(mvutils::FilterAction::kBlock, 0);
  block.name = mvutils::AddProtocolCondition(block, 6);
  mvutils::BuildFilter(filter, block);
  EXPECT_EQ(L"Mirovel V2 Block Protocol TCP", std::wstring(filter.displayData.name));
  EXPECT_EQ(0u, *filter.weight.uint64);
  EXPECT_EQ(static_cast<UINT32>(FWP_ACTION_BLOCK), filter.action.type);
}

TEST(FindInterfaceLuidTest, NameMustMatchWithCase) {
  EXPECT_EQ(0u, mvutils::FindInterfaceLuid(L"mirovelvpn2"));
  EXPECT_EQ(0u, mvutils::FindInterfaceLuid(L"No Such Adapter"));
}

}  // namespace
}  // namespace mvutils_test
