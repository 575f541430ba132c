// The failure rows, produced for real in the prefix's registry: access lists
// that refuse us, and volatile keys, below which Windows (and Wine) refuse
// to create the non-volatile keys the rule needs.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "nrpt_test_support.h"

namespace nrpt_test {
namespace {

using namespace std::string_literals;
using Lines = std::vector<std::wstring>;

const std::wstring kRuleKey = PolicySubKey(kRuleKeyName);
constexpr char kEnable[] = R"({"domains":["new.example"],"dnsServers":["10.9.0.1"]})";
// Everyone may do everything except write (KEY_WRITE includes READ_CONTROL,
// so reading is refused too).
constexpr wchar_t kDenyWrite[] = L"D:(D;;KW;;;WD)(A;;KA;;;WD)";
// Everyone may do everything except list the sub-keys, which deleting the
// key's tree needs.
constexpr wchar_t kDenyEnumerate[] = L"D:(D;;0x8;;;WD)(A;;KA;;;WD)";

class NrptFailureTest : public PolicyKeyTest {};

TEST_F(NrptFailureTest, PolicyKeyThatCannotBeOpenedChangesNothing) {
  ASSERT_TRUE(CreateKey(kPolicyKey));
  ASSERT_TRUE(SetKeyDacl(kPolicyKey, kDenyWrite));

  NrptClient client;
  ASSERT_TRUE(client.started()) << client.failure();
  EXPECT_EQ(client.Call("nrptDisable"),
            Failed("nrptDisable", "NRPT_DISABLE", "Cant remove NRPT rules"));
  EXPECT_EQ(client.Call("nrptEnable", kEnable),
            Failed("nrptEnable", "NRPT_ENABLE", "Cant set NRPT rules"));
  EXPECT_EQ(client.TakeNrptLines(), (Lines{L"C++: NRPT open policy root failed. Error: 5",
                                           L"C++: NRPT open policy root failed. Error: 5"}));
  EXPECT_EQ(client.FlushCount(), 0);
  ASSERT_TRUE(SetKeyDacl(kPolicyKey, L"D:(A;;KA;;;WD)"));
  EXPECT_EQ(PolicySubKeys(), Lines{});
}

TEST_F(NrptFailureTest, RuleKeyThatCannotBeDeletedFailsAfterTheOthers) {
  NrptClient client;
  ASSERT_TRUE(client.started()) << client.failure();
  ASSERT_EQ(client.Call("nrptEnable", R"({"domains":["old.example"],"dnsServers":["10.8.0.1"]})"),
            Done("nrptEnable"));
  const std::optional<StoredValue> old_names = ReadValue(kRuleKey, L"Name");
  const std::wstring also_ours = PolicySubKey(L"Also ours");
  ASSERT_TRUE(CreateKey(also_ours));
  ASSERT_TRUE(SetValue(also_ours, L"Comment", TextValue(REG_SZ, kRuleComment + L"\0"s)));
  ASSERT_TRUE(SetKeyDacl(kRuleKey, kDenyEnumerate));
  client.TakeNrptLines();
  const int flushes = client.FlushCount();

  // The other key goes, ours stays, and the flush follows what was removed.
  EXPECT_EQ(client.Call("nrptDisable"),
            Failed("nrptDisable", "NRPT_DISABLE", "Cant remove NRPT rules"));
  EXPECT_FALSE(KeyExists(also_ours));
  EXPECT_TRUE(KeyExists(kRuleKey));
  Lines lines = client.TakeNrptLines();
  std::sort(lines.begin(), lines.end());
  EXPECT_EQ(lines,
            (Lines{L"C++: NRPT rule delete error: 5", L"C++: NRPT rule removed: Also ours"}));
  EXPECT_EQ(client.FlushCount(), flushes + 1);

  // Enabling writes nothing while the old rule cannot go.
  EXPECT_EQ(client.Call("nrptEnable", kEnable),
            Failed("nrptEnable", "NRPT_ENABLE", "Cant set NRPT rules"));
  EXPECT_EQ(ReadValue(kRuleKey, L"Name"), old_names);
  EXPECT_EQ(client.TakeNrptLines(), Lines{L"C++: NRPT rule delete error: 5"});
  EXPECT_EQ(client.FlushCount(), flushes + 1);
}

TEST_F(NrptFailureTest, PolicyKeyThatCannotBeCreatedWritesNothing) {
  ASSERT_TRUE(test_support::DeleteRegistryTree(HKEY_LOCAL_MACHINE, kParametersKey));
  ASSERT_TRUE(CreateKey(kParametersKey, REG_OPTION_VOLATILE));

  NrptClient client;
  ASSERT_TRUE(client.started()) << client.failure();
  EXPECT_EQ(client.Call("nrptEnable", kEnable),
            Failed("nrptEnable", "NRPT_ENABLE", "Cant set NRPT rules"));
  EXPECT_FALSE(KeyExists(kPolicyKey));
  EXPECT_EQ(client.TakeNrptLines(),
            Lines{L"C++: NRPT create policy root failed. Error: 1021"});  // child must be volatile
  EXPECT_EQ(client.FlushCount(), 0);
}

TEST_F(NrptFailureTest, RuleKeyThatCannotBeCreatedLeavesEarlierRulesRemoved) {
  ASSERT_TRUE(CreateKey(kPolicyKey, REG_OPTION_VOLATILE));
  const std::wstring earlier = PolicySubKey(L"Earlier rule");
  ASSERT_TRUE(CreateKey(earlier, REG_OPTION_VOLATILE));
  ASSERT_TRUE(SetValue(earlier, L"Comment", TextValue(REG_SZ, kRuleComment + L"\0"s)));

  NrptClient client;
  ASSERT_TRUE(client.started()) << client.failure();
  EXPECT_EQ(client.Call("nrptEnable", kEnable),
            Failed("nrptEnable", "NRPT_ENABLE", "Cant set NRPT rules"));
  EXPECT_EQ(PolicySubKeys(), Lines{});
  EXPECT_EQ(client.TakeNrptLines(), (Lines{L"C++: NRPT rule removed: Earlier rule",
                                           L"C++: NRPT create rule failed. Error: 1021"}));
  EXPECT_EQ(client.FlushCount(), 0);
}

}  // namespace
}  // namespace nrpt_test
