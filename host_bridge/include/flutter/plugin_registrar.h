// A registrar owns the plug-ins of one engine and gives them its messenger.
#ifndef HOST_BRIDGE_FLUTTER_PLUGIN_REGISTRAR_H_
#define HOST_BRIDGE_FLUTTER_PLUGIN_REGISTRAR_H_

#include <flutter_windows.h>

#include <map>
#include <memory>
#include <set>
#include <type_traits>

#include "binary_messenger.h"

namespace flutter {

class Plugin {
 public:
  virtual ~Plugin() = default;
};

class PluginRegistrar {
 public:
  explicit PluginRegistrar(FlutterDesktopPluginRegistrarRef core_registrar);
  virtual ~PluginRegistrar();
  PluginRegistrar(const PluginRegistrar&) = delete;
  PluginRegistrar& operator=(const PluginRegistrar&) = delete;

  BinaryMessenger* messenger() { return messenger_.get(); }

  // The registrar owns the plug-in until the registrar itself is destroyed.
  void AddPlugin(std::unique_ptr<Plugin> plugin);

 protected:
  FlutterDesktopPluginRegistrarRef registrar() const { return registrar_; }

  // Destroys the plug-ins first, while the rest of the registrar still works
  // for their destructors.
  void ClearPlugins();

 private:
  FlutterDesktopPluginRegistrarRef registrar_;
  std::unique_ptr<BinaryMessenger> messenger_;
  std::set<std::unique_ptr<Plugin>> plugins_;
};

// One registrar wrapper per engine registrar, for the whole library. A wrapper
// is created on first use and destroyed when the engine destroys its
// registrar.
class PluginRegistrarManager {
 public:
  static PluginRegistrarManager* GetInstance();

  PluginRegistrarManager(const PluginRegistrarManager&) = delete;
  PluginRegistrarManager& operator=(const PluginRegistrarManager&) = delete;

  template <class T>
  T* GetRegistrar(FlutterDesktopPluginRegistrarRef registrar_ref) {
    static_assert(std::is_base_of<PluginRegistrar, T>::value, "T must be a PluginRegistrar");
    auto it = registrars_.find(registrar_ref);
    if (it != registrars_.end()) return static_cast<T*>(it->second.get());
    auto wrapper = std::make_unique<T>(registrar_ref);
    T* raw = wrapper.get();
    registrars_.emplace(registrar_ref, std::move(wrapper));
    FlutterDesktopPluginRegistrarSetDestructionHandler(registrar_ref, OnRegistrarDestroyed);
    return raw;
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
