// The real plug-in DLL in our stand-in embedding, with a real top-level
// window whose procedure hands every message to the delegates first, as the
// client's does.
#include <windows.h>

#include <edgedock_plugin/edgedock_plugin_c_api.h>
#include <flutter/encodable_value.h>
#include <flutter/method_call.h>
#include <flutter/method_result_functions.h>
#include <flutter/plugin_registrar_windows.h>
#include <flutter/standard_method_codec.h>
#include <flutter_stand_in.h>
#include <gtest/gtest.h>

#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "answer_text.h"
#include "edgedock_plugin.h"
#include "test_window.h"

namespace edgedock_test {
namespace {

constexpr wchar_t kWindowClass[] = L"EdgedockPluginTestWindow";

FlutterStandInEngineRef g_engine = nullptr;

LRESULT CALLBACK TestWindowProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  LRESULT result = 0;
  if (g_engine != nullptr &&
      FlutterStandInHandleTopLevelWindowProc(g_engine, window, message, wparam, lparam, &result)) {
    return result;
  }
  // Without a delegate's answer a sizing rectangle is not taken.
  if (message == WM_SIZING) return FALSE;
  return DefWindowProcW(window, message, wparam, lparam);
}

class EdgedockPluginTest : public testing::Test {
 protected:
  void SetUp() override {
    WNDCLASSEXW window_class = {};
    window_class.cbSize = sizeof(window_class);
    window_class.lpfnWndProc = TestWindowProc;
    window_class.hInstance = GetModuleHandleW(nullptr);
    window_class.lpszClassName = kWindowClass;
    ASSERT_NE(RegisterClassExW(&window_class), 0);
    window_ =
        CreateWindowExW(0, kWindowClass, L"edgedock test", WS_OVERLAPPEDWINDOW, kFreeX, kFreeY,
                        kWidth, kHeight, nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
    ASSERT_NE(window_, nullptr);
    ShowWindow(window_, SW_SHOWNORMAL);
    g_engine = FlutterStandInEngineCreate(nullptr);
    registrar_ = FlutterStandInEngineGetPluginRegistrar(g_engine, "EdgedockPlugin");
    EdgedockPluginCApiRegisterWithRegistrar(registrar_);
  }

  void TearDown() override {
    FlutterStandInEngineDestroy(g_engine);
    g_engine = nullptr;
    if (window_ != nullptr) DestroyWindow(window_);
    UnregisterClassW(kWindowClass, GetModuleHandleW(nullptr));
  }

  std::string Call(const std::string& method,
                   std::unique_ptr<flutter::EncodableValue> argument = nullptr) {
    flutter::MethodCall<flutter::EncodableValue> call(method, std::move(argument));
    auto message = flutter::StandardMethodCodec::GetInstance().EncodeMethodCall(call);
    std::string answer = "no answer";
    FlutterStandInSendToPlugins(g_engine, "edgedock", message->data(), message->size(),
                                RecordAnswer, &answer);
    return answer;
  }

  int Delegates() const { return FlutterStandInTopLevelDelegateCount(g_engine); }
  // Whether a move loop to x = 11 ends on the left target (-8).
  bool Snaps() { return LeftAfterOneDrag(window_, 11) == -8; }

  HWND window_ = nullptr;
  FlutterDesktopPluginRegistrarRef registrar_ = nullptr;
  CursorGuard cursor_guard_;
};

struct ChannelCase {
  const char* name;
  std::vector<std::string> methods;
  std::vector<std::string> answers;
  int delegates;  // registered with the embedding afterwards
  bool snaps;     // a move loop then snaps the window
};

// The wrapper binds one callback with the embedding for all its delegates,
// so a sequence that ends with one disable shows whether a second delegate
// or a stale id was left behind.
const ChannelCase kChannelCases[] = {
    {"EnableTurnsSnappingOn", {"enableSnapping"}, {"true"}, 1, true},
    {"EnableTwiceRegistersOneDelegate",
     {"enableSnapping", "enableSnapping", "disableSnapping"},
     {"true", "true", "true"},
     0,
     false},
    {"DisableBeforeEnableChangesNothing", {"disableSnapping"}, {"true"}, 0, false},
    {"EnableDisableEnable",
     {"enableSnapping", "disableSnapping", "enableSnapping"},
     {"true", "true", "true"},
     1,
     true},
    {"EnableDisableEnableDisableUsesTheSecondId",
     {"enableSnapping", "disableSnapping", "enableSnapping", "disableSnapping"},
     {"true", "true", "true", "true"},
     0,
     false},
    {"CaseVariantsAreNotImplemented",
     {"EnableSnapping", "enablesnapping", "enableSnapping ", "DisableSnapping", "", "enable"},
     {"notImplemented", "notImplemented", "notImplemented", "notImplemented", "notImplemented",
      "notImplemented"},
     0,
     false},
};

// Names the case in failure messages instead of its bytes.
void PrintTo(const ChannelCase& channel_case, std::ostream* out) { *out << channel_case.name; }

class EdgedockChannelTest : public EdgedockPluginTest,
                            public testing::WithParamInterface<ChannelCase> {};

TEST_P(EdgedockChannelTest, AnswersAndDelegates) {
  const ChannelCase& channel_case = GetParam();
  std::vector<std::string> answers;
  for (const std::string& method : channel_case.methods) answers.push_back(Call(method));
  EXPECT_EQ(answers, channel_case.answers);
  EXPECT_EQ(Delegates(), channel_case.delegates);
  EXPECT_EQ(Snaps(), channel_case.snaps);
}

INSTANTIATE_TEST_SUITE_P(Sequences, EdgedockChannelTest, testing::ValuesIn(kChannelCases),
                         [](const testing::TestParamInfo<ChannelCase>& info) {
                           return std::string(info.param.name);
                         });

TEST_F(EdgedockPluginTest, ArgumentsOfAnyKindAreIgnored) {
  flutter::EncodableMap map = {{flutter::EncodableValue("edge"), flutter::EncodableValue(3)}};
  EXPECT_EQ(Call("enableSnapping", std::make_unique<flutter::EncodableValue>(map)), "true");
  EXPECT_EQ(Call("enableSnapping", std::make_unique<flutter::EncodableValue>("text")), "true");
  EXPECT_EQ(Call("disableSnapping", std::make_unique<flutter::EncodableValue>(7)), "true");
  EXPECT_EQ(Delegates(), 0);
}

// Another plug-in's delegate, registered through our own wrapper, shows what
// destroying the edge-docking registrar removes.
class RegistrarDestructionTest : public EdgedockPluginTest,
                                 public testing::WithParamInterface<bool> {};

TEST_P(RegistrarDestructionTest, RemovesOnlyItsOwnDelegate) {
  const bool snapping_on = GetParam();
  flutter::PluginRegistrarWindows other(
      FlutterStandInEngineGetPluginRegistrar(g_engine, "OtherPlugin"));
  other.RegisterTopLevelWindowProcDelegate(
      [](HWND, UINT, WPARAM, LPARAM) -> std::optional<LRESULT> { return std::nullopt; });
  if (snapping_on) {
    ASSERT_EQ(Call("enableSnapping"), "true");
  }
  ASSERT_EQ(Delegates(), snapping_on ? 2 : 1);

  // A real engine destroys its registrars only as it shuts down, when no
  // call can reach a channel any more; Flutter's wrapper leaves the
  // channel's callback bound then. So only the window shows what is left.
  FlutterStandInEngineDestroyRegistrar(g_engine, registrar_);
  EXPECT_EQ(Delegates(), 1);
  EXPECT_FALSE(Snaps());
}

// What the destruction above relies on: the plug-in's destructor removes
// its delegate; no registrar wrapper removes one in its place. So the
// plug-in object (built from the library's own sources) is destroyed here
// on its own, while its registrar wrapper lives on with another delegate.
// (One wrapper: the engine keeps one callback per module, as Flutter's.)
TEST_P(RegistrarDestructionTest, PluginDestructorAloneRemovesItsDelegate) {
  const bool snapping_on = GetParam();
  flutter::PluginRegistrarWindows wrapper(registrar_);
  wrapper.RegisterTopLevelWindowProcDelegate(
      [](HWND, UINT, WPARAM, LPARAM) -> std::optional<LRESULT> { return std::nullopt; });
  auto plugin = std::make_unique<edgedock::EdgedockPlugin>(&wrapper);
  if (snapping_on) plugin->StartSnapping();
  ASSERT_EQ(Snaps(), snapping_on);

  plugin.reset();
  EXPECT_EQ(Delegates(), 1) << "the other delegate's binding stays";
  EXPECT_FALSE(Snaps());
}

INSTANTIATE_TEST_SUITE_P(SnappingOnAndOff, RegistrarDestructionTest, testing::Bool(),
                         [](const testing::TestParamInfo<bool>& info) {
                           return std::string(info.param ? "SnappingOn" : "SnappingOff");
                         });

struct SizedTargetCase {
  const char* target;
  POINT proposed;
  POINT expected;
};

// The targets that measure the window (800 x 600 on the work area
// (0, 0, 1024, 768)): its right edge on 1024 + 8, its bottom edge on 768 + 8,
// its centre lines on 512 and 384. Each is 6 to 8 pixels away.
TEST_F(EdgedockPluginTest, DragsSnapToTargetsMeasuredWithTheWindowsSize) {
  ASSERT_EQ(Call("enableSnapping"), "true");
  const SizedTargetCase cases[] = {
      {"right edge", {240, kFreeY}, {1024 + 8 - kWidth, kFreeY}},
      {"horizontal centre", {120, kFreeY}, {512 - kWidth / 2, kFreeY}},
      {"bottom edge", {kFreeX, 170}, {kFreeX, 768 + 8 - kHeight}},
      {"vertical centre", {kFreeX, 90}, {kFreeX, 384 - kHeight / 2}},
  };
  for (const SizedTargetCase& test_case : cases) {
    const POINT corner = CornerAfterOneDrag(window_, test_case.proposed.x, test_case.proposed.y);
    EXPECT_EQ(corner.x, test_case.expected.x) << test_case.target;
    EXPECT_EQ(corner.y, test_case.expected.y) << test_case.target;
  }
}

TEST_F(EdgedockPluginTest, SizingRectIsRewrittenAndTheDelegateAnswersTrue) {
  ASSERT_EQ(Call("enableSnapping"), "true");
  SendMessageW(window_, WM_ENTERSIZEMOVE, 0, 0);
  RECT rect = {10, 5, 1000, 700};
  const LRESULT result =
      SendMessageW(window_, WM_SIZING, WMSZ_BOTTOMRIGHT, reinterpret_cast<LPARAM>(&rect));
  // Move snapping is over for this loop.
  const int left = DragTo(window_, 11);
  SendMessageW(window_, WM_EXITSIZEMOVE, 0, 0);
  EXPECT_EQ(result, TRUE);
  EXPECT_EQ(rect.left, -8);
  EXPECT_EQ(rect.top, 0);
  EXPECT_EQ(rect.right, 1000);
  EXPECT_EQ(rect.bottom, 700);
  EXPECT_EQ(left, 11);
}

}  // namespace
}  // namespace edgedock_test
