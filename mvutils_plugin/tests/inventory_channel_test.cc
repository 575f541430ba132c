// The three inventory methods through the staged client's channel.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <windows.h>

#include <string>

#include <platform/text_conversion.h>
#include <test_support/console_session.h>
#include <test_support/wine_paths.h>

#include "icon_png_check.h"
#include "inventory_test_support.h"

namespace {

using nlohmann::json;

class InventoryChannelTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { session_ = new test_support::ConsoleSession(); }
  static void TearDownTestSuite() {
    session_->Finish();
    delete session_;
    session_ = nullptr;
  }

  // The answer to "mvutils METHOD ARGUMENT".
  static json Call(const std::string& method, const std::string& argument) {
    std::string line = "mvutils " + method;
    if (!argument.empty()) line += " " + argument;
    const std::optional<json> answer = session_->Call(line);
    return answer ? *answer : json();
  }

  static test_support::ConsoleSession* session_;
};
test_support::ConsoleSession* InventoryChannelTest::session_ = nullptr;

// A wrong kind of argument is answered with the method's error, however the
// argument is wrong.
TEST_F(InventoryChannelTest, WrongArgumentKinds) {
  struct Case {
    const char* method;
    const char* code;
    const char* message;
  };
  const Case methods[] = {
      {"getProcessIcon", "ICON_FILE_PATH", "Expected a file path."},
      {"resolveApp", "RESOLVE_APP", "Expected a process name or path."},
  };
  const char* arguments[] = {"", "null", "{\"path\":\"x\"}", "[\"x\"]", "5", "true"};
  ASSERT_TRUE(session_->started()) << session_->failure();
  for (const Case& m : methods) {
    for (const char* argument : arguments) {
      const json answer = Call(m.method, argument);
      const json expected = {{"code", m.code}, {"message", m.message}, {"details", nullptr}};
      EXPECT_EQ(answer.value("error", json()), expected) << m.method << " " << argument;
    }
  }
}

TEST_F(InventoryChannelTest, ProcessListIgnoresItsArgumentAndLeavesTheClientOut) {
  for (const char* argument : {"", "{\"a\":1}", "\"text\"", "5"}) {
    const json answer = Call("getProcessList", argument);
    ASSERT_TRUE(answer.contains("success")) << argument << ": " << answer.dump();
    const json& list = answer["success"];
    ASSERT_TRUE(list.is_array()) << argument;
    EXPECT_FALSE(list.empty()) << argument;
    for (const json& item : list) {
      ASSERT_EQ(item.size(), 4u) << item.dump();
      EXPECT_TRUE(item["process"].is_string() && item["path"].is_string() &&
                  item["name"].is_string() && item["isSystem"].is_boolean())
          << item.dump();
      // The console host runs as Mirovel.V2.exe: it never lists itself.
      EXPECT_NE(item["process"], "Mirovel.V2.exe") << argument;
    }
  }
}

// One running program's whole item: each value under its own key.
TEST_F(InventoryChannelTest, ProcessItemCarriesEachValueUnderItsKey) {
  const std::wstring folder = test_support::MakeTempDir(L"channel list");
  {
    inventory_test::RunningCopy copy(L"inventory_fixture_described.exe", folder,
                                     L"mvinv_listed.exe");
    ASSERT_TRUE(copy.running()) << copy.failure();
    const json answer = Call("getProcessList", "");
    json listed;
    for (const json& item : answer.value("success", json::array())) {
      if (item.value("path", "") == platform::WideToUtf8(copy.path())) listed = item;
    }
    EXPECT_EQ(listed, json({{"process", "mvinv_listed.exe"},
                            {"path", platform::WideToUtf8(copy.path())},
                            {"name", "Fixture Described"},
                            {"isSystem", false}}));
  }
  test_support::RemoveTree(folder);
}

TEST_F(InventoryChannelTest, IconsAndResolvedApps) {
  const json notepad_icon = Call("getProcessIcon", "\"C:\\\\windows\\\\notepad.exe\"");
  ASSERT_TRUE(notepad_icon.value("success", json()).is_string()) << notepad_icon.dump();
  const inventory_test::PngFacts facts = inventory_test::ReadPngFacts(
      inventory_test::DecodeBase64(notepad_icon["success"].get<std::string>()));
  EXPECT_TRUE(facts.signature && facts.ends_with_iend);
  EXPECT_EQ(facts.width, 256u);

  EXPECT_EQ(Call("getProcessIcon", "\"C:\\\\no\\\\such\\\\file.exe\""),
            json({{"channel", "mvutils"}, {"method", "getProcessIcon"}, {"success", ""}}));

  const json resolved = Call("resolveApp", "\" C:\\\\windows\\\\notepad.exe \"");
  const json& app = resolved.value("success", json());
  EXPECT_EQ(app.value("found", false), true) << resolved.dump();
  EXPECT_EQ(app.value("path", ""), "C:\\windows\\notepad.exe");
  EXPECT_FALSE(app.value("name", "").empty());
  EXPECT_EQ(app.value("icon", ""), notepad_icon["success"]);

  EXPECT_EQ(Call("resolveApp", "\"mvinvtest_never_registered\"").value("success", json()),
            json({{"found", false}, {"path", ""}, {"name", ""}, {"icon", ""}}));

  // The channel carries a NUL; a text holding one names no file.
  EXPECT_EQ(
      Call("resolveApp", "\"C:\\\\Windows\\\\notepad.exe\\u0000junk\"").value("success", json()),
      json({{"found", false}, {"path", ""}, {"name", ""}, {"icon", ""}}));
  EXPECT_EQ(Call("getProcessIcon", "\"C:\\\\Windows\\\\notepad.exe\\u0000junk\"")
                .value("success", json("not answered")),
            "");
}

}  // namespace
