#include "include/mvutils_plugin/mvutils_plugin_c_api.h"

#include <flutter/plugin_registrar_windows.h>

#include "mvutils_plugin.h"

void MvUtilsPluginCApiRegisterWithRegistrar(FlutterDesktopPluginRegistrarRef registrar) {
  mvutils::MvUtilsPlugin::RegisterWithRegistrar(
      flutter::PluginRegistrarManager::GetInstance()
          ->GetRegistrar<flutter::PluginRegistrarWindows>(registrar));
}
