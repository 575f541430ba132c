// The plug-in inside the console host (the staged client stand-in): the
// channel as the interface sees it, and forwarding messages sent to the
// host's real main window.
#include <windows.h>

#include <gtest/gtest.h>
#include <test_support/console_session.h>

#include <nlohmann/json.hpp>

#include <string>

namespace {

using nlohmann::json;
using test_support::ConsoleOptions;
using test_support::ConsoleSession;

constexpr ULONG_PTR kForwardTag = 0x544B4431;
constexpr DWORD kNoInvokeWaitMs = 500;

// Sends WM_COPYDATA as another process would; returns the window's answer.
LRESULT SendCopyData(HWND window, ULONG_PTR tag, const void* data, DWORD size) {
  COPYDATASTRUCT copy = {tag, size, const_cast<void*>(data)};
  DWORD_PTR answer = 0;
  if (!SendMessageTimeoutW(window, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&copy),
                           SMTO_ABORTIFHUNG, 5000, &answer)) {
    return -1;
  }
  return static_cast<LRESULT>(answer);
}

LRESULT Forward(HWND window, const std::string& action) {
  return SendCopyData(window, kForwardTag, action.empty() ? nullptr : action.data(),
                      static_cast<DWORD>(action.size()));
}

json Success(const char* method, json value) {
  return json{{"channel", "taskdeck"}, {"method", method}, {"success", std::move(value)}};
}

json Action(const char* action) {
  return json{{"channel", "taskdeck"}, {"invoke", "action"}, {"arguments", action}};
}

// A host whose plug-ins are registered and whose main window is known.
class PluginChannelTest : public ::testing::Test {
 protected:
  void Start(const std::wstring& arguments = L"") {
    ConsoleOptions options;
    options.arguments = arguments;
    session_ = std::make_unique<ConsoleSession>(options);
    ASSERT_TRUE(session_->started()) << session_->failure();
    window_ = session_->WaitForMainWindow();
    ASSERT_NE(window_, nullptr);
    // Answered only after the plug-ins registered.
    ASSERT_EQ(
        session_->Call("taskdeck noSuchMethod"),
        (json{{"channel", "taskdeck"}, {"method", "noSuchMethod"}, {"notImplemented", true}}));
  }
  void TearDown() override {
    if (session_) {
      EXPECT_EQ(session_->Finish(), DWORD{0});
    }
  }

  std::unique_ptr<ConsoleSession> session_;
  HWND window_ = nullptr;
};

TEST_F(PluginChannelTest, LaunchActionIsHandedOverByTheFirstReadyOnly) {
  Start(L"--taskdeck=connect");
  EXPECT_EQ(session_->Call("taskdeck ready"), Success("ready", json::array({"connect"})));
  EXPECT_EQ(session_->Call("taskdeck ready"), Success("ready", json::array()));
}

TEST_F(PluginChannelTest, ForwardedActionsWaitForReadyInArrivalOrder) {
  Start();
  for (const char* action : {"disconnect", "connect"}) {
    ShowWindow(window_, SW_MINIMIZE);
    ASSERT_TRUE(IsIconic(window_)) << action;
    EXPECT_EQ(Forward(window_, action), 1) << action;
    EXPECT_FALSE(IsIconic(window_)) << action;
  }
  EXPECT_EQ(session_->Call("taskdeck ready"),
            Success("ready", json::array({"disconnect", "connect"})));
  EXPECT_EQ(session_->NextInvoke(kNoInvokeWaitMs), std::nullopt);
}

TEST_F(PluginChannelTest, ForwardedActionAfterReadyIsInvokedOnce) {
  Start();
  ASSERT_EQ(session_->Call("taskdeck ready"), Success("ready", json::array()));
  EXPECT_EQ(Forward(window_, "connect"), 1);
  EXPECT_EQ(session_->NextInvoke(), Action("connect"));
  EXPECT_EQ(session_->NextInvoke(kNoInvokeWaitMs), std::nullopt);
}

struct PayloadCase {
  const char* name;
  ULONG_PTR tag;
  std::string bytes;
  bool null_data;
  LRESULT answer;  // 1: recognised; 0: left to the window's own procedure
};

TEST_F(PluginChannelTest, MalformedPayloadOnlyBringsTheWindowForward) {
  Start(L"--taskdeck=queued");
  const PayloadCase cases[] = {
      {"no payload", kForwardTag, "", true, 1},
      {"65 bytes", kForwardTag, std::string(65, 'a'), false, 1},
      {"invalid identifier", kForwardTag, "bad/id", false, 1},
      {"non-ASCII", kForwardTag, "caf\xC3\xA9", false, 1},
      {"other tag", 0x12345678, "connect", false, 0},
  };
  for (const PayloadCase& test_case : cases) {
    ShowWindow(window_, SW_MINIMIZE);
    EXPECT_EQ(
        SendCopyData(window_, test_case.tag, test_case.null_data ? nullptr : test_case.bytes.data(),
                     static_cast<DWORD>(test_case.bytes.size())),
        test_case.answer)
        << test_case.name;
    EXPECT_EQ(IsIconic(window_) != 0, test_case.answer == 0) << test_case.name;
  }
  // Nothing joined the launch action in the queue.
  EXPECT_EQ(session_->Call("taskdeck ready"), Success("ready", json::array({"queued"})));
  for (const PayloadCase& test_case : cases) {
    SendCopyData(window_, test_case.tag, test_case.null_data ? nullptr : test_case.bytes.data(),
                 static_cast<DWORD>(test_case.bytes.size()));
  }
  EXPECT_EQ(session_->NextInvoke(kNoInvokeWaitMs), std::nullopt);
}

struct CallCase {
  const char* line;
  json answer;
};

TEST_F(PluginChannelTest, AnswersUnknownNamesAndMalformedItemsWithoutPublishing) {
  Start();
  const json malformed = {
      {"code", "invalid_items"}, {"message", "Malformed shortcut list"}, {"details", nullptr}};
  const auto error = [&](const char* method) {
    return json{{"channel", "taskdeck"}, {"method", method}, {"error", malformed}};
  };
  const auto not_implemented = [](const char* method) {
    return json{{"channel", "taskdeck"}, {"method", method}, {"notImplemented", true}};
  };
  const CallCase cases[] = {
      {"taskdeck setitems []", not_implemented("setitems")},
      {"taskdeck SetItems []", not_implemented("SetItems")},
      {"taskdeck Ready", not_implemented("Ready")},
      {"taskdeck setItems {\"id\":\"connect\"}", error("setItems")},
      {"taskdeck setItems \"connect\"", error("setItems")},
      {"taskdeck setItems [{\"id\":\"bad/id\"}]", error("setItems")},
      {"taskdeck setItems [{\"id\":\"ok\"},{\"id\":\"\"}]", error("setItems")},
      {"taskdeck setItems [{\"id\":7}]", error("setItems")},
      {"taskdeck setItems [\"connect\"]", error("setItems")},
  };
  for (const CallCase& test_case : cases) {
    EXPECT_EQ(session_->Call(test_case.line), test_case.answer) << test_case.line;
  }
}

}  // namespace
