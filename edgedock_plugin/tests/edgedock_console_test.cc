// The staged client (Mirovel.V2.exe) with the plug-in beside it: the channel
// over the console, and a drag driven by real messages to the client's main
// window from this process. What the window receives in WM_WINDOWPOSCHANGING
// shows as the position it ends at.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "test_support/console_session.h"
#include "test_window.h"

namespace edgedock_test {
namespace {

using nlohmann::json;

json Success(const std::string& method) {
  return json{{"channel", "edgedock"}, {"method", method}, {"success", true}};
}

struct DragStep {
  int proposed;
  int expected;
};

// x = 11 snaps to the left target (-8); the window is held there while the
// cursor carries it down to -27 and let go at -28.
std::vector<DragStep> LeftEdgeDrag() {
  std::vector<DragStep> steps = {{11, -8}};
  for (int x = 10; x >= -27; --x) steps.push_back({x, -8});
  steps.push_back({-28, -28});
  steps.push_back({-29, -29});
  return steps;
}

TEST(EdgedockConsole, ChannelAnswersAndSnappingFollowsTheSwitch) {
  CursorGuard cursor_guard;
  test_support::ConsoleSession client;
  ASSERT_TRUE(client.started()) << client.failure();
  HWND window = client.WaitForMainWindow();
  ASSERT_NE(window, nullptr);

  EXPECT_EQ(client.Call("edgedock enableSnapping"), Success("enableSnapping"));
  const auto variant = client.Call("edgedock EnableSnapping");
  ASSERT_TRUE(variant);
  EXPECT_EQ((*variant)["notImplemented"], true);

  SetCursorPos(kFreeX + kGrab.x, kFreeY + kGrab.y);
  SendMessageW(window, WM_ENTERSIZEMOVE, 0, 0);
  for (const DragStep& step : LeftEdgeDrag()) {
    EXPECT_EQ(DragTo(window, step.proposed), step.expected) << "proposed x = " << step.proposed;
  }
  // The sizing rectangle goes across processes and comes back rewritten,
  // and the delegate's TRUE is the window procedure's answer.
  RECT rect = {10, 5, 1000, 700};
  DWORD_PTR result = 0;
  ASSERT_NE(SendMessageTimeoutW(window, WM_SIZING, WMSZ_BOTTOMRIGHT,
                                reinterpret_cast<LPARAM>(&rect), SMTO_ABORTIFHUNG, 5000, &result),
            0);
  EXPECT_EQ(result, static_cast<DWORD_PTR>(TRUE));
  EXPECT_EQ(rect.left, -8);
  EXPECT_EQ(rect.top, 0);
  SendMessageW(window, WM_EXITSIZEMOVE, 0, 0);

  EXPECT_EQ(client.Call("edgedock disableSnapping"), Success("disableSnapping"));
  EXPECT_EQ(LeftAfterOneDrag(window, 11), 11);
  // Outside a loop nothing snaps even when snapping is on.
  EXPECT_EQ(client.Call("edgedock enableSnapping"), Success("enableSnapping"));
  EXPECT_EQ(DragTo(window, 11), 11);

  EXPECT_EQ(client.Finish(), 0u);
}

}  // namespace
}  // namespace edgedock_test
