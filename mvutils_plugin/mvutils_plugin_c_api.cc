#include "include/mvutils_plugin/mvutils_plugin_c_api.h"

#include <flutter/plugin_registrar_windows.h>

#include "mvutils_plugin.h"

void MvUtilsPluginCApiRegisterWithRegistrar(FlutterDesktopPluginRegistrarRef registrar) {
  // Catches everything: nothing may be thrown across the export. Out of
  // memory here leaves the engine without this plug-in, and without a handler
  // bound to it.
  try {
    mvutils::MvUtilsPlugin::RegisterWithRegistrar(
        flutter::PluginRegistrarManager::GetInstance()
            ->GetRegistrar<flutter::PluginRegistrarWindows>(registrar));
  } catch (...) {
  }
}
