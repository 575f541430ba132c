// A registrar owns the plug-ins of one engine and gives them its messenger
// and texture registrar.
#ifndef HOST_BRIDGE_FLUTTER_PLUGIN_REGISTRAR_H_
#define HOST_BRIDGE_FLUTTER_PLUGIN_REGISTRAR_H_

#include <flutter_plugin_registrar.h>

#include <map>
#include <memory>
#include <set>
#include <string>
#include <type_traits>

#include "binary_messenger.h"
#include "texture_registrar.h"

namespace flutter {

class Plugin;

class PluginRegistrar {
 public:
  // core_registrar and its messenger must stay valid while this object lives.
  explicit PluginRegistrar(FlutterDesktopPluginRegistrarRef core_registrar);
  virtual ~PluginRegistrar();
  PluginRegistrar(const PluginRegistrar&) = delete;
  PluginRegistrar& operator=(const PluginRegistrar&) = delete;

  // Valid as long as this registrar.
  BinaryMessenger* messenger() { return messenger_.get(); }

  TextureRegistrar* texture_registrar() { return texture_registrar_.get(); }

  // The registrar owns the plug-in until the registrar itself is destroyed.
  void AddPlugin(std::unique_ptr<Plugin> plugin);

 protected:
  FlutterDesktopPluginRegistrarRef registrar() const { return registrar_; }

  // Destroys the plug-ins first, while the rest of the registrar still works
  // for their destructors; derived registrars call it first thing in theirs.
  void ClearPlugins();

 private:
  FlutterDesktopPluginRegistrarRef registrar_;
  std::unique_ptr<BinaryMessenger> messenger_;
  std::unique_ptr<TextureRegistrar> texture_registrar_;
  std::set<std::unique_ptr<Plugin>> plugins_;
};

class Plugin {
 public:
  virtual ~Plugin() = default;
};

// One registrar wrapper per engine registrar, for the whole library. A wrapper
// is created on first use and destroyed when the engine destroys its
// registrar.
class PluginRegistrarManager {
 public:
  static PluginRegistrarManager* GetInstance();

  PluginRegistrarManager(const PluginRegistrarManager&) = delete;
  PluginRegistrarManager& operator=(const PluginRegistrarManager&) = delete;

  // Asking again for the same registrar_ref with another T is undefined.
  // Each call makes a wrapper, keeps it only if none is kept for
  // registrar_ref yet, and sets the destruction handler again.
  template <class T>
  T* GetRegistrar(FlutterDesktopPluginRegistrarRef registrar_ref) {
    static_assert(std::is_base_of<PluginRegistrar, T>::value, "T must be a PluginRegistrar");
    auto inserted = registrars_.emplace(registrar_ref, std::make_unique<T>(registrar_ref));
    FlutterDesktopPluginRegistrarSetDestructionHandler(registrar_ref, OnRegistrarDestroyed);
    return static_cast<T*>(inserted.first->second.get());
  }

  // Drops every wrapper (for tests).
  void Reset() { registrars_.clear(); }

 private:
  PluginRegistrarManager() = default;
  static void OnRegistrarDestroyed(FlutterDesktopPluginRegistrarRef registrar);

  std::map<FlutterDesktopPluginRegistrarRef, std::unique_ptr<PluginRegistrar>> registrars_;
};

}  // namespace flutter

#endif  // HOST_BRIDGE_FLUTTER_PLUGIN_REGISTRAR_H_
