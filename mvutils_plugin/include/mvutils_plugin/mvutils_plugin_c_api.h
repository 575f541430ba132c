// Registration export of the VPN utilities plug-in.
#ifndef MVUTILS_PLUGIN_C_API_H_
#define MVUTILS_PLUGIN_C_API_H_

#include <flutter_windows.h>

#ifdef MVUTILS_PLUGIN_IMPLEMENTATION
#define MVUTILS_PLUGIN_EXPORT __declspec(dllexport)
#else
#define MVUTILS_PLUGIN_EXPORT __declspec(dllimport)
#endif

#if defined(__cplusplus)
extern "C" {
#endif

MVUTILS_PLUGIN_EXPORT void MvUtilsPluginCApiRegisterWithRegistrar(
    FlutterDesktopPluginRegistrarRef registrar);

#if defined(__cplusplus)
}  // extern "C"
#endif

#endif  // MVUTILS_PLUGIN_C_API_H_
