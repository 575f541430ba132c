// The objects behind the embedding's opaque handles, shared by the stand-in's
// source files. Nothing is ever freed: a destroyed engine, registrar, view
// controller or released messenger stays behind as a tombstone, so that a
// later use of its handle is recognised and recorded as misuse instead of
// reading freed memory.
#ifndef STAND_INS_FLUTTER_WINDOWS_STAND_IN_STATE_H_
#define STAND_INS_FLUTTER_WINDOWS_STAND_IN_STATE_H_

#include <flutter_windows.h>

#include <atomic>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "flutter_stand_in.h"

struct FlutterDesktopMessenger {
  // FlutterDesktopMessengerLock holds it, and the engine takes it to detach
  // itself at shutdown. Plain, as Flutter's: a thread that asks for it again
  // is recorded instead of being let through.
  std::mutex lock;
  // The thread holding FlutterDesktopMessengerLock (0: none).
  std::atomic<DWORD> lock_owner{0};
  // The stand-in's own guard of the channel table and the pending lists; no
  // plug-in code runs while it is held.
  std::recursive_mutex state;
  // Null once the engine has stopped: the messenger is unavailable.
  FlutterDesktopEngine* engine = nullptr;
  // References taken with FlutterDesktopMessengerAddRef and not given back;
  // the engine's own reference comes on top while it lives.
  std::atomic<int> added_references{0};
  std::atomic<bool> engine_holds_reference{true};
};

// One per engine, whatever plug-in name it is asked for, as Flutter's.
struct FlutterDesktopPluginRegistrar {
  FlutterDesktopEngine* engine = nullptr;
  // One entry per handler, as Flutter keeps them: each library's copy of the
  // client wrapper sets its own, and setting one again changes nothing. They
  // run in the set's order, each given this registrar.
  std::set<FlutterDesktopOnPluginRegistrarDestroyed> destruction_handlers;
  bool destroyed = false;
};

struct FlutterDesktopTextureRegistrar {
  FlutterDesktopEngine* engine = nullptr;
};

struct FlutterDesktopView {
  FlutterDesktopEngine* engine = nullptr;
  FlutterDesktopViewId id = 0;
  HWND hwnd = nullptr;
  // False for a view over a window its host made (FlutterStandInEngineCreate).
  bool owns_window = false;
};

struct FlutterDesktopViewController {
  FlutterDesktopEngine* engine = nullptr;
  std::unique_ptr<FlutterDesktopView> view;
  bool destroyed = false;
};

// A message from the interface that awaits the plug-in's answer.
struct _FlutterPlatformMessageResponseHandle {
  FlutterDesktopBinaryReply reply = nullptr;
  void* user_data = nullptr;
};

// A message from a plug-in that awaits the interface's answer.
struct FlutterStandInReply {
  FlutterDesktopBinaryReply reply = nullptr;
  void* user_data = nullptr;
};

namespace flutter_stand_in {

struct ChannelHandler {
  FlutterDesktopMessageCallback callback = nullptr;
  void* user_data = nullptr;
};

struct WindowProcDelegate {
  FlutterDesktopWindowProcCallback callback = nullptr;
  void* user_data = nullptr;
};

struct FrameCallback {
  VoidCallback callback = nullptr;
  void* user_data = nullptr;
};

// The implicit view's id, as Flutter numbers it.
constexpr FlutterDesktopViewId kImplicitViewId = 0;

}  // namespace flutter_stand_in

struct FlutterDesktopEngine {
  DWORD platform_thread = 0;
  bool running = false;
  bool destroyed = false;
  std::string dart_entrypoint;
  std::vector<std::string> dart_entrypoint_arguments;

  FlutterDesktopMessenger* messenger = nullptr;
  FlutterDesktopTextureRegistrar texture_registrar;
  // Set while a view controller owns the engine.
  FlutterDesktopViewController* controller = nullptr;
  // The implicit view: the controller's, or one over a host's window.
  FlutterDesktopView* view = nullptr;
  std::unique_ptr<FlutterDesktopView> host_view;

  // The engine's one registrar; a fresh one replaces it only after a test
  // destroyed it (FlutterStandInEngineDestroyRegistrar).
  FlutterDesktopPluginRegistrar* registrar = nullptr;
  // In registration order, at most one per callback.
  std::vector<flutter_stand_in::WindowProcDelegate> delegates;
  // How many walks over the delegates are running (nested messages).
  int delegate_walks = 0;
  std::vector<flutter_stand_in::FrameCallback> frame_callbacks;

  // Guarded by messenger->state.
  std::map<std::string, flutter_stand_in::ChannelHandler> channels;
  std::vector<std::unique_ptr<_FlutterPlatformMessageResponseHandle>> pending_responses;
  std::vector<std::unique_ptr<FlutterStandInReply>> pending_replies;
  FlutterStandInInterfaceCallback interface_callback = nullptr;
  void* interface_user_data = nullptr;
};

namespace flutter_stand_in {

// Records a use of the C interface that a real embedding would refuse or
// crash on (printf-style text, written to standard error).
void Misuse(const char* format, ...);

// Runs plug-in code that the embedding calls. An exception leaving it would
// unwind into the real embedding, which cannot take it: it is recorded as
// misuse here. Returns false when one escaped.
template <typename Call>
bool CallPlugin(const char* what, Call&& call) {
  try {
    call();
    return true;
  } catch (...) {
    Misuse("an exception unwound into the embedding from %s", what);
    return false;
  }
}

// Handles that the stand-in made, checked before use; each records misuse
// and returns false for null or a tombstone.
bool LiveEngine(FlutterDesktopEngineRef engine, const char* function);
bool LiveRegistrar(FlutterDesktopPluginRegistrarRef registrar, const char* function);

bool OnPlatformThread(const FlutterDesktopEngine* engine);

// The frame "drawing" of a view: runs the frame callbacks waiting now.
void DrawFrame(FlutterDesktopEngine* engine);
// Asks for a frame on the engine's view, if it has one.
void ScheduleFrame(FlutterDesktopEngine* engine);

// Creates and destroys the view window of a view controller.
HWND CreateViewWindow(FlutterDesktopView* view, int width, int height);
void DestroyViewWindow(FlutterDesktopView* view);

// Shuts the engine down and leaves its tombstone.
void ShutDownEngine(FlutterDesktopEngine* engine);

// Destroys the registrar: every destruction handler runs; the tombstone
// stays.
void DestroyRegistrar(FlutterDesktopEngine* engine, FlutterDesktopPluginRegistrar* registrar);

}  // namespace flutter_stand_in

#endif  // STAND_INS_FLUTTER_WINDOWS_STAND_IN_STATE_H_
