// The staged client as a Flutter runner: its view joins the main window, the
// window shows once the first frame is drawn, the plug-ins registered through
// the engine's registrars answer, and the run ends without any misuse of the
// embedding (exit code 0; the console exits with 3 otherwise).
#include <windows.h>

#include <gtest/gtest.h>
#include <test_support/console_session.h>

namespace {

TEST(ConsoleHostRunner, ViewJoinsTheShownMainWindowAndPluginsAnswer) {
  test_support::ConsoleSession client;
  ASSERT_TRUE(client.started()) << client.failure();
  HWND main_window = client.WaitForMainWindow();
  ASSERT_NE(main_window, nullptr);

  const ULONGLONG deadline = GetTickCount64() + 10000;
  while (!IsWindowVisible(main_window) && GetTickCount64() < deadline) Sleep(20);
  EXPECT_TRUE(IsWindowVisible(main_window)) << "shown by the first frame";
  HWND view = FindWindowExW(main_window, nullptr, L"FLUTTERVIEW", nullptr);
  ASSERT_NE(view, nullptr);
  EXPECT_EQ(GetAncestor(view, GA_ROOT), main_window);
  RECT client_area = {};
  RECT view_area = {};
  GetClientRect(main_window, &client_area);
  GetClientRect(view, &view_area);
  EXPECT_EQ(view_area.right, client_area.right) << "the view fills the window";
  EXPECT_EQ(view_area.bottom, client_area.bottom);

  const auto kCalls = {"edgedock enableSnapping", "taskdeck ready", "mvutils getRegionCountry"};
  for (const char* call : kCalls) {
    const auto answer = client.Call(call);
    ASSERT_TRUE(answer.has_value()) << call;
    EXPECT_FALSE(answer->contains("notImplemented")) << call << ": " << answer->dump();
  }
  EXPECT_EQ(client.Finish(), DWORD{0});
}

}  // namespace
