// Registration export of the edge-docking plug-in.
#ifndef EDGEDOCK_PLUGIN_C_API_H_
#define EDGEDOCK_PLUGIN_C_API_H_

#include <flutter_windows.h>

#ifdef EDGEDOCK_PLUGIN_IMPLEMENTATION
#define EDGEDOCK_PLUGIN_EXPORT __declspec(dllexport)
#else
#define EDGEDOCK_PLUGIN_EXPORT __declspec(dllimport)
#endif

#if defined(__cplusplus)
extern "C" {
#endif

// Registers the plug-in with registrar; the host calls it once per engine,
// with that engine's registrar for this plug-in.
EDGEDOCK_PLUGIN_EXPORT void EdgedockPluginCApiRegisterWithRegistrar(
    FlutterDesktopPluginRegistrarRef registrar);

#if defined(__cplusplus)
}  // extern "C"
#endif

#endif  // EDGEDOCK_PLUGIN_C_API_H_
