// Engines, view controllers, registrars and the texture registrar of the
// stand-in, as a runner or a plug-in observes them.
#include <windows.h>

#include <flutter_stand_in.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "misuse_counter.h"

namespace {

void PumpMessages() {
  MSG message;
  while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
    TranslateMessage(&message);
    DispatchMessageW(&message);
  }
}

TEST(StandInEngine, PropertiesAndRunAsDocumented) {
  EXPECT_EQ(FlutterDesktopEngineCreate(nullptr), nullptr);
  const FlutterDesktopEngineProperties arguments_missing = {L"a",    L"i", nullptr,
                                                            nullptr, 2,    nullptr};
  EXPECT_EQ(FlutterDesktopEngineCreate(&arguments_missing), nullptr);

  const char* arguments[] = {"--one", "--two"};
  const FlutterDesktopEngineProperties with_entrypoint = {L"a",         L"i", nullptr,
                                                          "customMain", 2,    arguments};
  FlutterDesktopEngineRef engine = FlutterDesktopEngineCreate(&with_entrypoint);
  ASSERT_NE(engine, nullptr);
  EXPECT_FALSE(FlutterDesktopEngineRun(engine, "otherMain")) << "two different entry points";
  EXPECT_TRUE(FlutterDesktopEngineRun(engine, "customMain"));
  EXPECT_FALSE(FlutterDesktopEngineRun(engine, nullptr)) << "already running";
  EXPECT_TRUE(FlutterDesktopEngineDestroy(engine));

  engine = CreateEngine();
  EXPECT_TRUE(FlutterDesktopEngineDestroy(engine)) << "never ran: still true";
}

// As in Flutter's engine: one registrar for every plug-in name, and one
// destruction handler per function (each library's client wrapper sets its
// own), all run at shutdown after the messenger reaches no engine.
TEST(StandInEngine, OneRegistrarServesEveryPluginAndEachHandlerRunsOnceAtShutdown) {
  static std::vector<std::string>* destroyed = nullptr;
  static bool available_in_handler = true;
  static FlutterDesktopViewRef view_in_handler = nullptr;
  std::vector<std::string> order;
  destroyed = &order;
  FlutterDesktopEngineRef engine = CreateEngine();
  FlutterDesktopPluginRegistrarRef first =
      FlutterDesktopEngineGetPluginRegistrar(engine, "FirstPluginCApi");
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(FlutterDesktopEngineGetPluginRegistrar(engine, "SecondPluginCApi"), first);
  EXPECT_EQ(FlutterDesktopEngineGetPluginRegistrar(engine, nullptr), first) << "name ignored";
  EXPECT_EQ(FlutterDesktopPluginRegistrarGetMessenger(first),
            FlutterDesktopEngineGetMessenger(engine));
  EXPECT_EQ(FlutterDesktopRegistrarGetTextureRegistrar(first),
            FlutterDesktopEngineGetTextureRegistrar(engine));

  auto note = [](FlutterDesktopPluginRegistrarRef registrar, const char* who) {
    destroyed->push_back(who);
    // The handle itself is still valid here; the engine has stopped.
    available_in_handler =
        FlutterDesktopMessengerIsAvailable(FlutterDesktopPluginRegistrarGetMessenger(registrar));
    view_in_handler = FlutterDesktopPluginRegistrarGetView(registrar);
  };
  static decltype(note)* noted = &note;
  FlutterDesktopOnPluginRegistrarDestroyed one = [](FlutterDesktopPluginRegistrarRef r) {
    (*noted)(r, "one");
  };
  FlutterDesktopOnPluginRegistrarDestroyed other = [](FlutterDesktopPluginRegistrarRef r) {
    (*noted)(r, "other");
  };
  FlutterDesktopPluginRegistrarSetDestructionHandler(first, one);
  FlutterDesktopPluginRegistrarSetDestructionHandler(first, other);
  FlutterDesktopPluginRegistrarSetDestructionHandler(first, one);  // again: still once
  MisuseCounter misuse;
  FlutterDesktopEngineDestroy(engine);
  std::sort(order.begin(), order.end());
  EXPECT_EQ(order, (std::vector<std::string>{"one", "other"}));
  EXPECT_FALSE(available_in_handler) << "the messenger reaches no engine during destruction";
  EXPECT_EQ(view_in_handler, nullptr) << "headless engine";
  EXPECT_EQ(misuse.Added(), 0);

  // The handle is gone after its handlers ran.
  FlutterDesktopPluginRegistrarGetMessenger(first);
  EXPECT_EQ(misuse.Added(), 1);
}

TEST(StandInViewController, OwnsItsEngineAndGivesAViewWindowToParent) {
  FlutterDesktopEngineRef engine = CreateEngine();
  FlutterDesktopViewControllerRef controller = FlutterDesktopViewControllerCreate(320, 240, engine);
  ASSERT_NE(controller, nullptr);
  EXPECT_EQ(FlutterDesktopViewControllerGetEngine(controller), engine);
  EXPECT_FALSE(FlutterDesktopEngineRun(engine, nullptr)) << "the controller started it";

  FlutterDesktopViewRef view = FlutterDesktopViewControllerGetView(controller);
  HWND view_window = FlutterDesktopViewGetHWND(view);
  ASSERT_TRUE(IsWindow(view_window));
  wchar_t class_name[64] = {};
  GetClassNameW(view_window, class_name, 64);
  EXPECT_STREQ(class_name, L"FLUTTERVIEW");
  RECT client = {};
  GetClientRect(view_window, &client);
  EXPECT_EQ(client.right - client.left, 320);
  EXPECT_EQ(client.bottom - client.top, 240);
  EXPECT_EQ(FlutterDesktopViewGetGraphicsAdapter(view), nullptr) << "nothing renders here";

  // The runner parents it, as Flutter's template does.
  HWND top = CreateWindowExW(0, L"STATIC", L"runner", WS_OVERLAPPEDWINDOW, 0, 0, 400, 300, nullptr,
                             nullptr, nullptr, nullptr);
  SetParent(view_window, top);
  EXPECT_EQ(GetAncestor(view_window, GA_ROOT), top);

  const FlutterDesktopViewId id = FlutterDesktopViewControllerGetViewId(controller);
  EXPECT_EQ(id, 0) << "the implicit view";
  FlutterDesktopPluginRegistrarRef registrar =
      FlutterDesktopEngineGetPluginRegistrar(engine, "ViewPluginCApi");
  EXPECT_EQ(FlutterDesktopPluginRegistrarGetView(registrar), view);
  EXPECT_EQ(FlutterDesktopPluginRegistrarGetViewById(registrar, id), view);
  EXPECT_EQ(FlutterDesktopPluginRegistrarGetViewById(registrar, id + 1), nullptr);

  MisuseCounter misuse;
  EXPECT_FALSE(FlutterDesktopEngineDestroy(engine)) << "its controller owns it";
  EXPECT_EQ(misuse.Added(), 1);

  FlutterDesktopViewControllerDestroy(controller);
  EXPECT_FALSE(IsWindow(view_window));
  DestroyWindow(top);
}

TEST(StandInViewController, NextFrameCallbacksRunOnceAfterAFrame) {
  FlutterDesktopViewControllerRef controller =
      FlutterDesktopViewControllerCreate(100, 100, CreateEngine());
  FlutterDesktopEngineRef engine = FlutterDesktopViewControllerGetEngine(controller);
  int frames = 0;
  FlutterDesktopEngineSetNextFrameCallback(
      engine, [](void* user_data) { ++*static_cast<int*>(user_data); }, &frames);
  EXPECT_EQ(frames, 0) << "not before the frame is drawn";
  PumpMessages();
  EXPECT_EQ(frames, 1);
  FlutterDesktopViewControllerForceRedraw(controller);
  PumpMessages();
  EXPECT_EQ(frames, 1) << "once";
  FlutterDesktopViewControllerDestroy(controller);
}

TEST(StandInViewController, TopLevelDelegatesRunInOrderUntilOneHandles) {
  FlutterDesktopViewControllerRef controller =
      FlutterDesktopViewControllerCreate(10, 10, CreateEngine());
  FlutterDesktopEngineRef engine = FlutterDesktopViewControllerGetEngine(controller);
  FlutterDesktopPluginRegistrarRef registrar =
      FlutterDesktopEngineGetPluginRegistrar(engine, "DelegatePluginCApi");
  static std::vector<int> calls;
  calls.clear();
  FlutterDesktopPluginRegistrarRegisterTopLevelWindowProcDelegate(
      registrar,
      [](HWND, UINT, WPARAM, LPARAM, void*, LRESULT*) {
        calls.push_back(1);
        return false;
      },
      nullptr);
  FlutterDesktopWindowProcCallback handles = [](HWND, UINT message, WPARAM, LPARAM, void*,
                                                LRESULT* result) {
    calls.push_back(2);
    if (message != WM_USER) return false;
    *result = 42;
    return true;
  };
  FlutterDesktopPluginRegistrarRegisterTopLevelWindowProcDelegate(registrar, handles, nullptr);
  LRESULT result = -1;
  EXPECT_TRUE(FlutterDesktopViewControllerHandleTopLevelWindowProc(controller, nullptr, WM_USER, 0,
                                                                   0, &result));
  EXPECT_EQ(result, 42);
  result = -1;
  EXPECT_FALSE(FlutterDesktopViewControllerHandleTopLevelWindowProc(controller, nullptr, WM_NULL, 0,
                                                                    0, &result));
  EXPECT_EQ(result, -1) << "untouched when nobody handled it";
  EXPECT_EQ(calls, (std::vector<int>{1, 2, 1, 2}));
  FlutterDesktopPluginRegistrarUnregisterTopLevelWindowProcDelegate(registrar, handles);
  EXPECT_EQ(FlutterStandInTopLevelDelegateCount(engine), 1);
  FlutterDesktopViewControllerDestroy(controller);
}

TEST(StandInTextureRegistrar, RefusesEveryTextureCleanly) {
  FlutterDesktopEngineRef engine = CreateEngine();
  FlutterDesktopTextureRegistrarRef textures = FlutterDesktopEngineGetTextureRegistrar(engine);
  ASSERT_NE(textures, nullptr);
  MisuseCounter misuse;
  FlutterDesktopTextureInfo pixels = {};
  pixels.type = kFlutterDesktopPixelBufferTexture;
  pixels.pixel_buffer_config.callback = [](size_t, size_t, void*) {
    return static_cast<const FlutterDesktopPixelBuffer*>(nullptr);
  };
  EXPECT_EQ(FlutterDesktopTextureRegistrarRegisterExternalTexture(textures, &pixels), -1);
  FlutterDesktopTextureInfo surface = {};
  surface.type = kFlutterDesktopGpuSurfaceTexture;
  surface.gpu_surface_config.struct_size = sizeof(FlutterDesktopGpuSurfaceTextureConfig);
  surface.gpu_surface_config.type = kFlutterDesktopGpuSurfaceTypeDxgiSharedHandle;
  EXPECT_EQ(FlutterDesktopTextureRegistrarRegisterExternalTexture(textures, &surface), -1);
  EXPECT_FALSE(FlutterDesktopTextureRegistrarMarkExternalTextureFrameAvailable(textures, 0));
  int unregistered = 0;
  FlutterDesktopTextureRegistrarUnregisterExternalTexture(
      textures, 0, [](void* user_data) { ++*static_cast<int*>(user_data); }, &unregistered);
  EXPECT_EQ(unregistered, 1) << "done at once";
  FlutterDesktopTextureRegistrarUnregisterExternalTexture(textures, 0, nullptr, nullptr);
  EXPECT_EQ(misuse.Added(), 0) << "refusals, not misuse";
  FlutterDesktopEngineDestroy(engine);
}

TEST(StandInUtilities, DpiHasAnAnswerForEveryWindow) {
  EXPECT_GE(FlutterDesktopGetDpiForHWND(nullptr), 96u);
  EXPECT_GE(FlutterDesktopGetDpiForMonitor(nullptr), 96u);
  HWND window = CreateWindowExW(0, L"STATIC", L"dpi", WS_OVERLAPPED, 0, 0, 10, 10, nullptr, nullptr,
                                nullptr, nullptr);
  EXPECT_EQ(FlutterDesktopGetDpiForHWND(window), FlutterDesktopGetDpiForHWND(nullptr));
  DestroyWindow(window);
}

}  // namespace
