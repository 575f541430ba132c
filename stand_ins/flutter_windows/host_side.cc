// The host side: what the real engine does for the interface, made callable
// by the console host and by tests.
#include <memory>
#include <string>

#include "stand_in_state.h"

using flutter_stand_in::CallPlugin;
using flutter_stand_in::LiveEngine;
using flutter_stand_in::Misuse;

void FlutterStandInSetInterfaceCallback(FlutterDesktopEngineRef engine,
                                        FlutterStandInInterfaceCallback callback, void* user_data) {
  if (!LiveEngine(engine, "FlutterStandInSetInterfaceCallback")) return;
  std::lock_guard<std::recursive_mutex> lock(engine->messenger->state);
  engine->interface_callback = callback;
  engine->interface_user_data = user_data;
}

void FlutterStandInRespondToPlugin(FlutterDesktopEngineRef engine, FlutterStandInReplyRef reply,
                                   const uint8_t* data, size_t data_size) {
  if (!LiveEngine(engine, "FlutterStandInRespondToPlugin")) return;
  FlutterStandInReply taken;
  {
    std::lock_guard<std::recursive_mutex> lock(engine->messenger->state);
    auto& pending = engine->pending_replies;
    auto it = pending.begin();
    while (it != pending.end() && it->get() != reply) ++it;
    if (it == pending.end()) {
      Misuse("the interface answered a plug-in message twice or one it never got");
      return;
    }
    taken = **it;
    pending.erase(it);
  }
  CallPlugin("a plug-in's reply callback", [&] { taken.reply(data, data_size, taken.user_data); });
}

bool FlutterStandInSendToPlugins(FlutterDesktopEngineRef engine, const char* channel,
                                 const uint8_t* message, size_t message_size,
                                 FlutterDesktopBinaryReply reply, void* user_data) {
  if (!LiveEngine(engine, "FlutterStandInSendToPlugins")) return false;
  if (channel == nullptr || (message == nullptr && message_size != 0) || !engine->running) {
    return false;
  }
  flutter_stand_in::ChannelHandler handler;
  _FlutterPlatformMessageResponseHandle* handle = nullptr;
  {
    std::lock_guard<std::recursive_mutex> lock(engine->messenger->state);
    auto it = engine->channels.find(channel);
    if (it != engine->channels.end()) {
      handler = it->second;
      engine->pending_responses.push_back(
          std::make_unique<_FlutterPlatformMessageResponseHandle>());
      handle = engine->pending_responses.back().get();
      handle->reply = reply;
      handle->user_data = user_data;
    }
  }
  if (handle == nullptr) {
    if (reply != nullptr) reply(nullptr, 0, user_data);
    return true;
  }
  const FlutterDesktopMessage desktop_message = {sizeof(FlutterDesktopMessage), channel, message,
                                                 message_size, handle};
  const std::string what = std::string("the handler of channel \"") + channel + "\"";
  CallPlugin(what.c_str(),
             [&] { handler.callback(engine->messenger, &desktop_message, handler.user_data); });
  return true;
}

FlutterDesktopEngineRef FlutterStandInEngineCreate(HWND view_window) {
  const FlutterDesktopEngineProperties properties = {
      L"data\\flutter_assets", L"data\\icudtl.dat", nullptr, nullptr, 0, nullptr};
  FlutterDesktopEngineRef engine = FlutterDesktopEngineCreate(&properties);
  if (engine == nullptr) return nullptr;
  FlutterDesktopEngineRun(engine, nullptr);
  if (view_window != nullptr) {
    engine->host_view = std::make_unique<FlutterDesktopView>();
    engine->host_view->engine = engine;
    engine->host_view->id = flutter_stand_in::kImplicitViewId;
    engine->host_view->hwnd = view_window;
    engine->view = engine->host_view.get();
  }
  return engine;
}

FlutterDesktopPluginRegistrarRef FlutterStandInEngineGetPluginRegistrar(
    FlutterDesktopEngineRef engine, const char* plugin_name) {
  return FlutterDesktopEngineGetPluginRegistrar(engine, plugin_name);
}

void FlutterStandInEngineDestroy(FlutterDesktopEngineRef engine) {
  FlutterDesktopEngineDestroy(engine);
}

void FlutterStandInEngineDestroyRegistrar(FlutterDesktopEngineRef engine,
                                          FlutterDesktopPluginRegistrarRef registrar) {
  if (!LiveEngine(engine, "FlutterStandInEngineDestroyRegistrar")) return;
  if (!flutter_stand_in::LiveRegistrar(registrar, "FlutterStandInEngineDestroyRegistrar")) return;
  if (registrar->engine != engine) {
    Misuse("FlutterStandInEngineDestroyRegistrar with another engine's registrar");
    return;
  }
  flutter_stand_in::DestroyRegistrar(engine, registrar);
  // The client wrapper unbinds nothing when its registrar goes (a real
  // engine destroys it only at shutdown): the channel handlers point into
  // wrappers that are gone, so they go too, as they would at shutdown.
  // Delegates stay: the test sees which ones the plug-ins removed.
  std::lock_guard<std::recursive_mutex> lock(engine->messenger->state);
  engine->channels.clear();
}

int FlutterStandInTopLevelDelegateCount(FlutterDesktopEngineRef engine) {
  if (!LiveEngine(engine, "FlutterStandInTopLevelDelegateCount")) return 0;
  return static_cast<int>(engine->delegates.size());
}

int FlutterStandInChannelHandlerCount(FlutterDesktopEngineRef engine) {
  if (!LiveEngine(engine, "FlutterStandInChannelHandlerCount")) return 0;
  std::lock_guard<std::recursive_mutex> lock(engine->messenger->state);
  return static_cast<int>(engine->channels.size());
}

int FlutterStandInPendingResponseCount(FlutterDesktopEngineRef engine) {
  if (!LiveEngine(engine, "FlutterStandInPendingResponseCount")) return 0;
  std::lock_guard<std::recursive_mutex> lock(engine->messenger->state);
  return static_cast<int>(engine->pending_responses.size());
}
