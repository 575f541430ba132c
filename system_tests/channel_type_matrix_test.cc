// Every method of the three channels with an argument of every value kind,
// through the staged client: each answer is what the method promises for
// that kind, nothing crashes, and the process holds no more handles or GDI
// objects after a second round than after the first.
#include <flutter/encodable_value.h>

#include <edgedock_plugin/method_table.h>
#include <gtest/gtest.h>
#include <jumplist_shell/records.h>
#include <mvutils_plugin/method_table.h>
#include <taskdeck_plugin/method_table.h>

#include <string>
#include <vector>

#include "argument_kinds.h"
#include "process_resources.h"
#include "test_support/console_session.h"
#include "test_support/saved_registry_key.h"

namespace {

using flutter::EncodableList;
using flutter::EncodableMap;
using flutter::EncodableValue;
using nlohmann::json;
using system_tests::AllArgumentKinds;
using system_tests::ArgumentKind;
using system_tests::RawCallLine;

enum class Accepts {
  kAnything,  // the argument is never looked at: every kind answers alike
  kString,    // other kinds get the range error
  kMap,       // other kinds get the range error
  kNothing,   // only no argument or null; other kinds get the range error
};

struct MethodCase {
  const char* channel;
  const char* method;
  Accepts accepts;
  const char* range_error;
};

constexpr MethodCase kMethods[] = {
    {"mvutils", "getProcessList", Accepts::kAnything, nullptr},
    {"mvutils", "getProcessIcon", Accepts::kString, "ICON_FILE_PATH"},
    {"mvutils", "resolveApp", Accepts::kString, "RESOLVE_APP"},
    {"mvutils", "excludeSelfWFP", Accepts::kAnything, nullptr},
    {"mvutils", "killSwitchEnable", Accepts::kMap, "KILL_SWITCH_RANGE"},
    {"mvutils", "nrptEnable", Accepts::kMap, "NRPT_RANGE"},
    {"mvutils", "nrptDisable", Accepts::kAnything, nullptr},
    {"mvutils", "killSwitchDisable", Accepts::kAnything, nullptr},
    {"mvutils", "getRegionCountry", Accepts::kAnything, nullptr},
    // Our list holds a number, not a map, so only "nothing" is well formed.
    {"taskdeck", "setItems", Accepts::kNothing, "invalid_items"},
    {"taskdeck", "ready", Accepts::kAnything, nullptr},
    {"edgedock", "enableSnapping", Accepts::kAnything, nullptr},
    {"edgedock", "disableSnapping", Accepts::kAnything, nullptr},
};

// "success", "notImplemented", or "error:" followed by the code.
std::string AnswerClass(const json& answer) {
  if (answer.contains("success")) return "success";
  if (answer.contains("notImplemented")) return "notImplemented";
  if (answer.contains("error")) return "error:" + answer["error"]["code"].get<std::string>();
  return "unexpected:" + answer.dump();
}

bool KindIsAccepted(Accepts accepts, const ArgumentKind& kind) {
  switch (accepts) {
    case Accepts::kAnything:
      return true;
    case Accepts::kString:
      return kind.value && std::holds_alternative<std::string>(*kind.value);
    case Accepts::kMap:
      return kind.value && std::holds_alternative<EncodableMap>(*kind.value);
    case Accepts::kNothing:
      return !kind.value || kind.value->IsNull();
  }
  return false;
}

class ChannelTypeMatrix : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(nrpt_state_.saved()) << "cannot save the NRPT state: " << nrpt_state_.error();
    ASSERT_TRUE(client_.started()) << client_.failure();
    jumplist_shell::ResetObjectCounts();
  }
  void TearDown() override {
    // Leave no policy behind.
    client_.Call("mvutils killSwitchDisable");
    client_.Call("mvutils nrptDisable");
    client_.Call("edgedock disableSnapping");
    EXPECT_EQ(client_.Finish(), 0u);
    // "setItems" used the shell's objects and memory as COM requires.
    EXPECT_EQ(jumplist_shell::DescribeClientFaults(), L"");
    // nrptEnable replaced any rule of ours that the prefix held: put it back.
    EXPECT_TRUE(nrpt_state_.Restore()) << nrpt_state_.error();
  }

  json Send(const std::string& channel, const std::string& method, const ArgumentKind& kind) {
    auto answer = client_.Call(RawCallLine(channel, method, kind));
    EXPECT_TRUE(answer) << channel << " " << method << " with " << kind.name << ": no answer";
    return answer ? *answer : json();
  }

  // One round: every method with every kind, checked against its promise.
  void RunRound() {
    const std::vector<ArgumentKind> kinds = AllArgumentKinds();
    for (const MethodCase& method : kMethods) {
      std::string answer_without_argument;
      for (const ArgumentKind& kind : kinds) {
        const json answer = Send(method.channel, method.method, kind);
        const std::string got = AnswerClass(answer);
        const std::string where =
            std::string(method.channel) + " " + method.method + " with " + kind.name;
        EXPECT_NE(got, "notImplemented") << where;
        if (method.accepts == Accepts::kAnything) {
          if (!kind.value) answer_without_argument = got;
          EXPECT_EQ(got, answer_without_argument) << where << " answers unlike no argument";
        } else if (!KindIsAccepted(method.accepts, kind)) {
          EXPECT_EQ(got, std::string("error:") + method.range_error) << where;
          if (answer.contains("error")) {
            EXPECT_TRUE(answer["error"]["details"].is_null()) << where << ": details sent";
          }
        } else {
          EXPECT_NE(got, std::string("error:") + method.range_error) << where;
        }
        if (std::string(method.method) == "killSwitchEnable")
          client_.Call("mvutils killSwitchDisable");
      }
    }
  }

  // The published jump lists are put back as they were, on failure too.
  const jumplist_shell::PublishedListsRestorer jump_lists_;
  test_support::SavedRegistryKey nrpt_state_{
      HKEY_LOCAL_MACHINE, L"SYSTEM\\CurrentControlSet\\services\\Dnscache\\Parameters"};
  test_support::ConsoleSession client_;
};

TEST_F(ChannelTypeMatrix, EveryKindGetsTheAnswerItsMethodPromises) {
  RunRound();  // also warms up: libraries, GDI+ and the like load once
  const auto after_first = system_tests::MeasureClient(client_);
  RunRound();
  RunRound();
  const auto after_third = system_tests::MeasureClient(client_);
  ASSERT_TRUE(after_first && after_third);
  std::printf("after one round:    %s\nafter three rounds: %s\n",
              system_tests::Describe(*after_first).c_str(),
              system_tests::Describe(*after_third).c_str());
  EXPECT_GT(after_first->handles, 0) << "the handle count must be measurable";
  EXPECT_LE(after_third->handles, after_first->handles) << "handles leak per round";
  EXPECT_LE(after_third->gdi_objects, after_first->gdi_objects) << "GDI objects leak per round";
  EXPECT_LE(after_third->user_objects, after_first->user_objects) << "USER objects leak";
}

// Wrong kinds inside an argument map are never errors: they read as absent.
TEST_F(ChannelTypeMatrix, WrongKindsInsideMapsReadAsAbsent) {
  const std::string enable_defaults = AnswerClass(*client_.Call("mvutils killSwitchEnable {}"));
  // No keys: the off mode, which succeeds (its filters: KillSwitchChannelTest).
  ASSERT_EQ(enable_defaults, "success");
  client_.Call("mvutils killSwitchDisable");
  for (const ArgumentKind& kind : AllArgumentKinds()) {
    if (!kind.value) continue;
    const bool is_string = std::holds_alternative<std::string>(*kind.value);
    const auto map_of = [&kind](std::initializer_list<const char*> keys) {
      EncodableMap map;
      for (const char* key : keys) map[EncodableValue(key)] = *kind.value;
      return ArgumentKind{kind.name, EncodableValue(map)};
    };

    // A string mode other than the three is refused as a mode, not as a kind.
    if (!is_string) {
      EXPECT_EQ(
          AnswerClass(Send("mvutils", "killSwitchEnable", map_of({"apps", "mode", "siteIps"}))),
          enable_defaults)
          << "killSwitchEnable keys holding " << kind.name;
      client_.Call("mvutils killSwitchDisable");
    }
    EXPECT_EQ(AnswerClass(Send("mvutils", "nrptEnable", map_of({"dnsServers", "domains"}))),
              "success")
        << "nrptEnable keys holding " << kind.name;

    // setItems: an "id" that is not a valid identifier fails the call; the
    // other keys of a task read as absent.
    EncodableMap bad_id{{EncodableValue("id"), *kind.value}};
    EXPECT_EQ(AnswerClass(Send("taskdeck", "setItems",
                               {kind.name, EncodableValue(EncodableList{EncodableValue(bad_id)})})),
              is_string ? "success" : "error:invalid_items")
        << "setItems id holding " << kind.name;
    EncodableMap task{{EncodableValue("id"), EncodableValue("ok")},
                      {EncodableValue("title"), *kind.value},
                      {EncodableValue("subtitle"), *kind.value},
                      {EncodableValue("icon"), *kind.value}};
    EncodableMap icon{{EncodableValue("windowsPath"), *kind.value},
                      {EncodableValue("windowsIndex"), *kind.value}};
    EncodableMap task_with_icon{{EncodableValue("id"), EncodableValue("ok")},
                                {EncodableValue("icon"), EncodableValue(icon)}};
    for (const EncodableMap& element : {task, task_with_icon}) {
      EXPECT_EQ(
          AnswerClass(Send("taskdeck", "setItems",
                           {kind.name, EncodableValue(EncodableList{EncodableValue(element)})})),
          "success")
          << "setItems task keys holding " << kind.name;
    }
  }
  Send("taskdeck", "setItems", {"null", EncodableValue()});
}

// The matrix names every method of the three plug-ins' tables, in table
// order, and nothing else: a method added to a table is added here too.
TEST(ChannelTypeMatrixListTest, NamesExactlyTheMethodsOfTheTables) {
  std::vector<std::string> tables;
  for (const auto& entry : mvutils::kMethodTable)
    tables.push_back(std::string("mvutils ") + entry.name);
  for (const auto& entry : taskdeck::kMethodTable) {
    tables.push_back(std::string("taskdeck ") + entry.name);
  }
  for (const auto& entry : edgedock::kMethodTable) {
    tables.push_back(std::string("edgedock ") + entry.name);
  }
  std::vector<std::string> matrix;
  for (const MethodCase& method : kMethods) {
    matrix.push_back(std::string(method.channel) + " " + method.method);
  }
  EXPECT_EQ(matrix, tables);
}

}  // namespace
