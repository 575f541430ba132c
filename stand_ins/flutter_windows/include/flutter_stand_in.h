// The host side of our stand-in Flutter embedding: what the real engine does
// for the interface (Dart) side, made callable by a host program or a test.
// The plug-ins see only flutter_windows.h.
#ifndef STAND_INS_FLUTTER_STAND_IN_H_
#define STAND_INS_FLUTTER_STAND_IN_H_

#include <flutter_windows.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef struct FlutterStandInEngine* FlutterStandInEngineRef;
typedef struct FlutterStandInReply* FlutterStandInReplyRef;

// A message that a plug-in sent to the interface. reply is null when the
// plug-in awaits no answer; otherwise answer it once with
// FlutterStandInRespondToPlugin (from the callback or later).
typedef void (*FlutterStandInInterfaceCallback)(const char* channel, const uint8_t* message,
                                                size_t message_size, FlutterStandInReplyRef reply,
                                                void* user_data);

// view_window is the view's child window; null runs the engine without a
// view.
FLUTTER_EXPORT FlutterStandInEngineRef FlutterStandInEngineCreate(HWND view_window);

// Destroys every registrar of the engine (their destruction handlers run, in
// creation order), then the engine.
FLUTTER_EXPORT void FlutterStandInEngineDestroy(FlutterStandInEngineRef engine);

// The registrar for one plug-in, created on first request.
FLUTTER_EXPORT FlutterDesktopPluginRegistrarRef
FlutterStandInEngineGetPluginRegistrar(FlutterStandInEngineRef engine, const char* plugin_name);

// Destroys one registrar as engine shutdown would: its destruction handler
// runs and its delegates and channel handlers must be gone afterwards.
FLUTTER_EXPORT void FlutterStandInEngineDestroyRegistrar(FlutterStandInEngineRef engine,
                                                         FlutterDesktopPluginRegistrarRef registrar);

FLUTTER_EXPORT void FlutterStandInSetInterfaceCallback(FlutterStandInEngineRef engine,
                                                       FlutterStandInInterfaceCallback callback,
                                                       void* user_data);

FLUTTER_EXPORT void FlutterStandInRespondToPlugin(FlutterStandInEngineRef engine,
                                                  FlutterStandInReplyRef reply,
                                                  const uint8_t* data, size_t data_size);

// Sends a message from the interface to the channel's handler. reply is
// called exactly once: at once with an empty answer when the channel has no
// handler, else when the handler responds. Returns false for bad arguments.
FLUTTER_EXPORT bool FlutterStandInSendToPlugins(FlutterStandInEngineRef engine,
                                                const char* channel, const uint8_t* message,
                                                size_t message_size,
                                                FlutterDesktopBinaryReply reply, void* user_data);

// Called by the host's window procedure for every message of the top-level
// window: runs the registered delegates in registration order; the first
// that handles the message ends the chain and gives *result.
FLUTTER_EXPORT bool FlutterStandInHandleTopLevelWindowProc(FlutterStandInEngineRef engine,
                                                           HWND hwnd, UINT message,
                                                           WPARAM wparam, LPARAM lparam,
                                                           LRESULT* result);

// Observations for tests.
FLUTTER_EXPORT int FlutterStandInTopLevelDelegateCount(FlutterStandInEngineRef engine);
FLUTTER_EXPORT int FlutterStandInChannelHandlerCount(FlutterStandInEngineRef engine);
FLUTTER_EXPORT int FlutterStandInPendingResponseCount(FlutterStandInEngineRef engine);

#ifdef __cplusplus
}  // extern "C"
#endif

#endif  // STAND_INS_FLUTTER_STAND_IN_H_
