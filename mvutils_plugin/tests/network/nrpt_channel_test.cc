// "nrptEnable" and "nrptDisable" through the client: the rule as the
// registry holds it afterwards, the diagnostic lines and the cache flushes.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "nrpt_test_support.h"

namespace nrpt_test {
namespace {

using namespace std::string_literals;
using Lines = std::vector<std::wstring>;

const std::wstring kRuleKey = PolicySubKey(kRuleKeyName);

std::wstring WithTerminator(const std::wstring& text) { return text + L'\0'; }

// value with one byte more: its data's size becomes odd.
StoredValue WithOddByte(StoredValue value, BYTE byte) {
  value.data.push_back(byte);
  return value;
}

std::optional<std::wstring> StoredServers() {
  std::optional<StoredValue> value = ReadValue(kRuleKey, L"GenericDNSServers");
  if (!value || value->type != REG_SZ) return std::nullopt;
  return std::wstring(reinterpret_cast<const wchar_t*>(value->data.data()),
                      value->data.size() / sizeof(wchar_t));
}

class NrptChannelTest : public PolicyKeyTest {};

TEST_F(NrptChannelTest, WritesTheRuleWithExactTypesSizesAndData) {
  NrptClient client;
  ASSERT_TRUE(client.started()) << client.failure();
  EXPECT_EQ(client.Call("nrptEnable", R"({"domains":["example.com",".corp.example","..",""],)"
                                      R"("dnsServers":["10.8.0.1","10.8.0.2"]})"),
            Done("nrptEnable"));

  struct Expected {
    const wchar_t* name;
    StoredValue value;
  };
  const Expected expected[] = {
      {L"Version", DwordValue(2)},
      {L"Name",
       TextValue(REG_MULTI_SZ, L"example.com\0.example.com\0corp.example\0.corp.example\0\0"s)},
      {L"GenericDNSServers", TextValue(REG_SZ, WithTerminator(L"10.8.0.1;10.8.0.2"))},
      {L"ConfigOptions", DwordValue(8)},
      {L"Comment", TextValue(REG_SZ, WithTerminator(kRuleComment))},
  };
  for (const Expected& e : expected) {
    const std::optional<StoredValue> stored = ReadValue(kRuleKey, e.name);
    ASSERT_TRUE(stored.has_value()) << e.name;
    EXPECT_EQ(stored->type, e.value.type) << e.name;
    EXPECT_EQ(stored->data.size(), e.value.data.size()) << e.name;
    EXPECT_EQ(stored->data, e.value.data) << e.name;
  }
  EXPECT_EQ(PolicySubKeys(), Lines{kRuleKeyName});
  EXPECT_EQ(client.TakeNrptLines(),
            Lines{L"C++: NRPT rule set for example.com, .example.com, corp.example, "
                  L".corp.example via 10.8.0.1;10.8.0.2"});
  EXPECT_EQ(client.FlushCount(), 1);
}

TEST_F(NrptChannelTest, JoinsServerTextsAsTheyCome) {
  struct Case {
    const char* servers;
    std::wstring stored;
  };
  const Case cases[] = {
      {R"(["","10.8.0.1"])", L"10.8.0.1"},
      {R"(["10.8.0.1",""])", L"10.8.0.1;"},
      {R"(["not an address"," 10.8.0.1 ","::1"])", L"not an address; 10.8.0.1 ;::1"},
      {R"(["10.8.0.1",7,null,"10.8.0.2"])", L"10.8.0.1;10.8.0.2"},
  };
  NrptClient client;
  ASSERT_TRUE(client.started()) << client.failure();
  for (const Case& c : cases) {
    EXPECT_EQ(client.Call("nrptEnable", std::string(R"({"domains":["example.com"],"dnsServers":)") +
                                            c.servers + "}"),
              Done("nrptEnable"))
        << c.servers;
    EXPECT_EQ(StoredServers(), WithTerminator(c.stored)) << c.servers;
  }
}

// A registry string ends at its first NUL, so no rule can say what such an
// entry asks for: the call fails, and the rules in force stay exactly as they
// were, with nothing flushed.
TEST_F(NrptChannelTest, EntryHoldingNulFailsAndKeepsTheRulesInForce) {
  const char* arguments[] = {
      R"({"domains":["corp.example"],"dnsServers":["10.8.0.1\u0000"]})",
      R"({"domains":["corp.example\u0000"],"dnsServers":["10.8.0.1"]})",
      R"({"domains":["corp.example"],"dnsServers":["10.8.0.1\u0000;6.6.6.6","10.8.0.2"]})",
      R"({"domains":["bad\u0000.example","ok.example"],"dnsServers":["10.8.0.1"]})",
      R"({"domains":["..\u0000x"],"dnsServers":["10.8.0.1"]})",
      R"({"domains":["\u0000"],"dnsServers":["\u0000"]})",
  };
  NrptClient client;
  ASSERT_TRUE(client.started()) << client.failure();
  ASSERT_EQ(client.Call("nrptEnable",
                        R"({"domains":["kept.example"],"dnsServers":["10.8.0.1","10.8.0.2"]})"),
            Done("nrptEnable"));
  const std::wstring also_ours = PolicySubKey(L"Also ours");
  ASSERT_TRUE(CreateKey(also_ours));
  ASSERT_TRUE(SetValue(also_ours, L"Comment", TextValue(REG_SZ, WithTerminator(kRuleComment))));
  const std::map<std::wstring, StoredValue> rule = ReadAllValues(kRuleKey);
  ASSERT_EQ(rule.size(), 5u);
  const Lines sub_keys = PolicySubKeys();
  ASSERT_EQ(sub_keys.size(), 2u);
  client.TakeNrptLines();
  const int flushes = client.FlushCount();

  for (const char* argument : arguments) {
    EXPECT_EQ(client.Call("nrptEnable", argument),
              Failed("nrptEnable", "NRPT_ENABLE", "Cant set NRPT rules"))
        << argument;
    EXPECT_EQ(PolicySubKeys(), sub_keys) << argument;
    EXPECT_EQ(ReadAllValues(kRuleKey), rule) << argument;
    EXPECT_EQ(client.TakeNrptLines(), Lines{L"C++: NRPT entry holds a NUL, rule left as it was"})
        << argument;
  }
  EXPECT_EQ(client.FlushCount(), flushes);
}

TEST_F(NrptChannelTest, EnablingAgainLeavesOneKeyWithTheSecondList) {
  NrptClient client;
  ASSERT_TRUE(client.started()) << client.failure();
  EXPECT_EQ(client.Call("nrptEnable", R"({"domains":["first.example"],"dnsServers":["10.8.0.1"]})"),
            Done("nrptEnable"));
  EXPECT_EQ(
      client.Call("nrptEnable", R"({"domains":["second.example"],"dnsServers":["10.9.0.1"]})"),
      Done("nrptEnable"));
  EXPECT_EQ(PolicySubKeys(), Lines{kRuleKeyName});
  EXPECT_EQ(ReadValue(kRuleKey, L"Name"),
            TextValue(REG_MULTI_SZ, L"second.example\0.second.example\0\0"s));
  EXPECT_EQ(StoredServers(), WithTerminator(L"10.9.0.1"));
  EXPECT_EQ(client.TakeNrptLines(),
            (Lines{L"C++: NRPT rule set for first.example, .first.example via 10.8.0.1",
                   L"C++: NRPT rule removed: "s + kRuleKeyName,
                   L"C++: NRPT rule set for second.example, .second.example via 10.9.0.1"}));
  EXPECT_EQ(client.FlushCount(), 2);
}

TEST_F(NrptChannelTest, ArgumentThatIsNoMapIsARangeErrorAndTouchesNothing) {
  const bool policy_existed = KeyExists(kPolicyKey);
  const std::vector<std::wstring> sub_keys = PolicySubKeys();
  const char* arguments[] = {
      R"([["example.com"],["10.8.0.1"]])", R"("example.com")", "null", "", "7",
  };
  NrptClient client;
  ASSERT_TRUE(client.started()) << client.failure();
  for (const char* argument : arguments) {
    EXPECT_EQ(client.Call("nrptEnable", argument),
              Failed("nrptEnable", "NRPT_RANGE", "Expected a map of lists"))
        << argument;
  }
  EXPECT_EQ(KeyExists(kPolicyKey), policy_existed);
  EXPECT_EQ(PolicySubKeys(), sub_keys);
  EXPECT_EQ(client.TakeNrptLines(), Lines{});
  EXPECT_EQ(client.FlushCount(), 0);
}

// Each of these removes the rule exactly as "nrptDisable" does: the rule goes
// with one flush, and with no rule left there is nothing to flush.
TEST_F(NrptChannelTest, ListsWithoutUsableEntriesBehaveLikeDisable) {
  const char* calls[] = {
      R"(nrptDisable)",
      R"(nrptDisable ["ignored"])",
      R"(nrptEnable {"domains":["example.com"],"dnsServers":[]})",
      R"(nrptEnable {"domains":["example.com"]})",
      R"(nrptEnable {"domains":["example.com"],"dnsServers":"10.8.0.1"})",
      R"(nrptEnable {"domains":["example.com"],"dnsServers":[1,true]})",
      R"(nrptEnable {"domains":[],"dnsServers":["10.8.0.1"]})",
      R"(nrptEnable {"domains":["..",""],"dnsServers":["10.8.0.1"]})",
      R"(nrptEnable {})",
  };
  NrptClient client;
  ASSERT_TRUE(client.started()) << client.failure();
  for (const std::string call : calls) {
    const std::string method = call.substr(0, call.find(' '));
    const std::string argument = call.size() > method.size() ? call.substr(method.size() + 1) : "";
    ASSERT_EQ(client.Call("nrptEnable", R"({"domains":["x.example"],"dnsServers":["10.8.0.1"]})"),
              Done("nrptEnable"));
    client.TakeNrptLines();
    const int flushes = client.FlushCount();

    EXPECT_EQ(client.Call(method, argument), Done(method)) << call;
    EXPECT_FALSE(KeyExists(kRuleKey)) << call;
    EXPECT_EQ(client.TakeNrptLines(), Lines{L"C++: NRPT rule removed: "s + kRuleKeyName}) << call;
    EXPECT_EQ(client.FlushCount(), flushes + 1) << call;

    EXPECT_EQ(client.Call(method, argument), Done(method)) << call << " (again)";
    EXPECT_EQ(client.TakeNrptLines(), Lines{}) << call << " (again)";
    EXPECT_EQ(client.FlushCount(), flushes + 1) << call << " (again)";
  }
}

TEST_F(NrptChannelTest, DisableWithoutPolicyKeyAnswersTrueWithoutFlush) {
  NrptClient client;
  ASSERT_TRUE(client.started()) << client.failure();
  EXPECT_EQ(client.Call("nrptDisable"), Done("nrptDisable"));
  EXPECT_FALSE(KeyExists(kPolicyKey));
  EXPECT_EQ(client.TakeNrptLines(), Lines{});
  EXPECT_EQ(client.FlushCount(), 0);
}

TEST_F(NrptChannelTest, DisableRemovesKeysWithOurCommentAndNoOtherKeys) {
  struct ForeignKey {
    const wchar_t* name;
    std::optional<StoredValue> comment;
    bool removed;
  };
  const ForeignKey keys[] = {
      {L"Mirovel under another name", TextValue(REG_SZ, WithTerminator(kRuleComment)), true},
      {L"Stored without terminator", TextValue(REG_SZ, kRuleComment), true},
      {L"Other letter case", TextValue(REG_SZ, WithTerminator(L"mirovel v2 split tunneling")),
       false},
      {L"Expandable comment", TextValue(REG_EXPAND_SZ, WithTerminator(kRuleComment)), false},
      {L"Binary comment", TextValue(REG_BINARY, WithTerminator(kRuleComment)), false},
      {L"Longer comment", TextValue(REG_SZ, WithTerminator(L"Mirovel V2 split tunneling 2")),
       false},
      {L"Longer after a NUL", TextValue(REG_SZ, WithTerminator(kRuleComment + L"\0 2"s)), false},
      {L"Several terminators", TextValue(REG_SZ, kRuleComment + L"\0\0\0"s), true},
      {L"Longer after NULs", TextValue(REG_SZ, kRuleComment + L"\0\0 2\0\0"s), false},
      {L"Many terminators", TextValue(REG_SZ, kRuleComment + std::wstring(300, L'\0')), true},
      {L"Longer after many NULs",
       TextValue(REG_SZ, WithTerminator(kRuleComment + std::wstring(300, L'\0') + L" 2")), false},
      {L"Odd byte after it", WithOddByte(TextValue(REG_SZ, kRuleComment), 'x'), true},
      {L"Other vendor", TextValue(REG_SZ, WithTerminator(L"Corporate DNS")), false},
      {L"No comment", std::nullopt, false},
  };
  for (const ForeignKey& key : keys) {
    ASSERT_TRUE(CreateKey(PolicySubKey(key.name))) << key.name;
    ASSERT_TRUE(SetValue(PolicySubKey(key.name), L"Version", DwordValue(2))) << key.name;
    if (key.comment) {
      ASSERT_TRUE(SetValue(PolicySubKey(key.name), L"Comment", *key.comment));
    }
  }
  ASSERT_TRUE(CreateKey(PolicySubKey(L"Other vendor\\Child")));

  NrptClient client;
  ASSERT_TRUE(client.started()) << client.failure();
  EXPECT_EQ(client.Call("nrptDisable"), Done("nrptDisable"));
  Lines removed_lines;
  for (const ForeignKey& key : keys) {
    EXPECT_EQ(KeyExists(PolicySubKey(key.name)), !key.removed) << key.name;
    if (key.removed) {
      removed_lines.push_back(L"C++: NRPT rule removed: "s + key.name);
    } else {
      EXPECT_EQ(ReadValue(PolicySubKey(key.name), L"Comment"), key.comment) << key.name;
      EXPECT_EQ(ReadValue(PolicySubKey(key.name), L"Version"), DwordValue(2)) << key.name;
    }
  }
  EXPECT_TRUE(KeyExists(PolicySubKey(L"Other vendor\\Child")));
  Lines lines = client.TakeNrptLines();
  std::sort(lines.begin(), lines.end());
  std::sort(removed_lines.begin(), removed_lines.end());
  EXPECT_EQ(lines, removed_lines);
  EXPECT_EQ(client.FlushCount(), 1);
}

TEST_F(NrptChannelTest, DnsapiWithoutFlushFunctionChangesNothingElse) {
  NrptClient client(DnsApi::kWithoutFlush);
  ASSERT_TRUE(client.started()) << client.failure();
  EXPECT_EQ(client.Call("nrptEnable", R"({"domains":["example.com"],"dnsServers":["10.8.0.1"]})"),
            Done("nrptEnable"));
  EXPECT_EQ(StoredServers(), WithTerminator(L"10.8.0.1"));
  EXPECT_EQ(client.Call("nrptDisable"), Done("nrptDisable"));
  EXPECT_FALSE(KeyExists(kRuleKey));
  EXPECT_EQ(client.FlushCount(), 0);
}

}  // namespace
}  // namespace nrpt_test
