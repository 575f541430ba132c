// The host side of our stand-in Flutter embedding: what the real engine does
// for the interface (Dart) side, made callable by a host program or a test,
// and what a test observes. The plug-ins see only the embedding's own C
// interface (flutter_windows.h); a runner creates engines and views through
// it as it would with Flutter's engine.
#ifndef STAND_INS_FLUTTER_STAND_IN_H_
#define STAND_INS_FLUTTER_STAND_IN_H_

#include <flutter_windows.h>

#ifdef __cplusplus
extern "C" {
#endif

// An engine of the embedding's C interface.
typedef FlutterDesktopEngineRef FlutterStandInEngineRef;
typedef struct FlutterStandInReply* FlutterStandInReplyRef;

// A message that a plug-in sent to the interface. reply is null when the
// plug-in awaits no answer; otherwise answer it once with
// FlutterStandInRespondToPlugin (from the callback or later). Runs on the
// sending thread.
typedef void (*FlutterStandInInterfaceCallback)(const char* channel, const uint8_t* message,
                                                size_t message_size, FlutterStandInReplyRef reply,
                                                void* user_data);

FLUTTER_EXPORT void FlutterStandInSetInterfaceCallback(FlutterDesktopEngineRef engine,
                                                       FlutterStandInInterfaceCallback callback,
                                                       void* user_data);

FLUTTER_EXPORT void FlutterStandInRespondToPlugin(FlutterDesktopEngineRef engine,
                                                  FlutterStandInReplyRef reply, const uint8_t* data,
                                                  size_t data_size);

// Sends a message from the interface to the channel's handler. reply is
// called exactly once: at once with an empty answer when the channel has no
// handler, else when the handler responds (or with an empty answer when the
// engine shuts down first). False, with no reply, for bad arguments or an
// engine that is not running.
FLUTTER_EXPORT bool FlutterStandInSendToPlugins(FlutterDesktopEngineRef engine, const char* channel,
                                                const uint8_t* message, size_t message_size,
                                                FlutterDesktopBinaryReply reply, void* user_data);

// The registered top-level delegates in registration order, as
// FlutterDesktopViewControllerHandleTopLevelWindowProc runs them, for an
// engine without a view controller.
FLUTTER_EXPORT bool FlutterStandInHandleTopLevelWindowProc(FlutterDesktopEngineRef engine,
                                                           HWND hwnd, UINT message, WPARAM wparam,
                                                           LPARAM lparam, LRESULT* result);

// Shorthands for tests: a running engine, with an implicit view over
// view_window when that is not null (a window of the test's own); its one
// registrar (the name is ignored, as by Flutter's engine); its destruction.
FLUTTER_EXPORT FlutterDesktopEngineRef FlutterStandInEngineCreate(HWND view_window);
FLUTTER_EXPORT FlutterDesktopPluginRegistrarRef
FlutterStandInEngineGetPluginRegistrar(FlutterDesktopEngineRef engine, const char* plugin_name);
FLUTTER_EXPORT void FlutterStandInEngineDestroy(FlutterDesktopEngineRef engine);

// Destroys the engine's registrar while the engine keeps running (a real
// engine does so only at shutdown): every destruction handler runs with the
// messenger still available, then the channel handlers are dropped as at
// shutdown; the delegates that are left stay for the test to count. The
// next request for a registrar gets a fresh one.
FLUTTER_EXPORT void FlutterStandInEngineDestroyRegistrar(
    FlutterDesktopEngineRef engine, FlutterDesktopPluginRegistrarRef registrar);

// Observations for tests.
FLUTTER_EXPORT int FlutterStandInTopLevelDelegateCount(FlutterDesktopEngineRef engine);
FLUTTER_EXPORT int FlutterStandInChannelHandlerCount(FlutterDesktopEngineRef engine);
FLUTTER_EXPORT int FlutterStandInPendingResponseCount(FlutterDesktopEngineRef engine);

// How often, in this process, the embedding's C interface was used in a way
// that a real embedding refuses or crashes on: a messenger used after its
// engine stopped or after its last reference, a call off the platform thread
// outside the messenger's lock, the messenger's lock taken again by the
// thread that holds it, a handle used after its destruction, a response
// handle answered twice, an exception unwinding into the embedding, a
// delegate registered or removed while the delegates run, a message left
// unanswered at shutdown. Each is also written to
// standard error.
FLUTTER_EXPORT int FlutterStandInMisuseCount(void);

#ifdef __cplusplus
}  // extern "C"
#endif

#endif  // STAND_INS_FLUTTER_STAND_IN_H_
