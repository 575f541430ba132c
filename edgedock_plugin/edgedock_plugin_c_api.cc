#include "include/edgedock_plugin/edgedock_plugin_c_api.h"

#include <flutter/plugin_registrar_windows.h>

#include "edgedock_plugin.h"

void EdgedockPluginCApiRegisterWithRegistrar(FlutterDesktopPluginRegistrarRef registrar) {
  // Catches everything, as the export's one guard: nothing thrown inside
  // crosses into the host. Out of memory here leaves the engine without this
  // plug-in, and nothing bound to a plug-in object that is gone.
  try {
    edgedock::EdgedockPlugin::RegisterWithRegistrar(
        flutter::PluginRegistrarManager::GetInstance()
            ->GetRegistrar<flutter::PluginRegistrarWindows>(registrar));
  } catch (...) {
  }
}
