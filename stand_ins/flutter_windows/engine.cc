// The engine and its plug-in registrar. Everything but the messenger runs on
// the platform thread: the thread that created the engine.
#include <cstdint>
#include <limits>
#include <string>
#include <utility>

#include "stand_in_state.h"

using flutter_stand_in::CallPlugin;
using flutter_stand_in::LiveEngine;
using flutter_stand_in::LiveRegistrar;
using flutter_stand_in::Misuse;

namespace flutter_stand_in {

void DestroyRegistrar(FlutterDesktopEngine* engine, FlutterDesktopPluginRegistrar* registrar) {
  if (engine->registrar == registrar) engine->registrar = nullptr;
  // A copy: a handler may set another while the others run.
  const auto handlers = registrar->destruction_handlers;
  for (const FlutterDesktopOnPluginRegistrarDestroyed handler : handlers) {
    CallPlugin("a registrar's destruction handler", [&] { handler(registrar); });
  }
  registrar->destroyed = true;
}

void ShutDownEngine(FlutterDesktopEngine* engine) {
  FlutterDesktopMessenger* messenger = engine->messenger;
  // The engine detaches itself from the messenger first, under the
  // messenger's lock, as Flutter's does when its engine object is
  // destroyed: the registrar's destruction handlers below find the
  // messenger unavailable, and a call through it then reaches no engine.
  const bool holds_lock = messenger->lock_owner == GetCurrentThreadId();
  if (holds_lock) {
    Misuse(
        "the engine shut down on a thread that holds FlutterDesktopMessengerLock (a real "
        "engine deadlocks)");
  }
  {
    std::unique_lock<std::mutex> public_lock(messenger->lock, std::defer_lock);
    if (!holds_lock) public_lock.lock();
    std::lock_guard<std::recursive_mutex> lock(messenger->state);
    messenger->engine = nullptr;
    engine->running = false;
  }
  if (engine->registrar != nullptr) DestroyRegistrar(engine, engine->registrar);

  std::vector<std::unique_ptr<_FlutterPlatformMessageResponseHandle>> unanswered;
  {
    std::lock_guard<std::recursive_mutex> lock(messenger->state);
    unanswered.swap(engine->pending_responses);
    engine->channels.clear();
    // Plug-in messages still awaiting the interface's answer never get one.
    engine->pending_replies.clear();
  }
  if (!unanswered.empty()) {
    Misuse("%zu message(s) from the interface were never answered", unanswered.size());
  }
  // Their senders on the interface side are released with an empty answer.
  for (const auto& pending : unanswered) {
    if (pending->reply != nullptr) pending->reply(nullptr, 0, pending->user_data);
  }
  engine->delegates.clear();
  engine->frame_callbacks.clear();
  engine->destroyed = true;

  // The engine's own reference goes; the messenger stays a tombstone.
  messenger->engine_holds_reference = false;
}

}  // namespace flutter_stand_in

// ---- Engine ----

FlutterDesktopEngineRef FlutterDesktopEngineCreate(
    const FlutterDesktopEngineProperties* engine_properties) {
  if (engine_properties == nullptr) return nullptr;
  if (engine_properties->dart_entrypoint_argc < 0 ||
      (engine_properties->dart_entrypoint_argc > 0 &&
       engine_properties->dart_entrypoint_argv == nullptr)) {
    return nullptr;
  }
  auto* engine = new FlutterDesktopEngine();
  engine->platform_thread = GetCurrentThreadId();
  if (engine_properties->dart_entrypoint != nullptr) {
    engine->dart_entrypoint = engine_properties->dart_entrypoint;
  }
  for (int i = 0; i < engine_properties->dart_entrypoint_argc; ++i) {
    const char* argument = engine_properties->dart_entrypoint_argv[i];
    engine->dart_entrypoint_arguments.emplace_back(argument != nullptr ? argument : "");
  }
  engine->messenger = new FlutterDesktopMessenger();
  engine->messenger->engine = engine;
  engine->texture_registrar.engine = engine;
  return engine;
}

bool FlutterDesktopEngineDestroy(FlutterDesktopEngineRef engine) {
  if (!LiveEngine(engine, "FlutterDesktopEngineDestroy")) return false;
  if (engine->controller != nullptr) {
    Misuse("FlutterDesktopEngineDestroy on an engine that its view controller owns");
    return false;
  }
  flutter_stand_in::ShutDownEngine(engine);
  return true;
}

bool FlutterDesktopEngineRun(FlutterDesktopEngineRef engine, const char* entry_point) {
  if (!LiveEngine(engine, "FlutterDesktopEngineRun")) return false;
  if (engine->running) return false;
  // Two different entry points, one given each way, make the run fail.
  if (entry_point != nullptr && *entry_point != '\0' && !engine->dart_entrypoint.empty() &&
      engine->dart_entrypoint != entry_point) {
    return false;
  }
  if (entry_point != nullptr && *entry_point != '\0') engine->dart_entrypoint = entry_point;
  std::lock_guard<std::recursive_mutex> lock(engine->messenger->state);
  engine->running = true;
  return true;
}

uint64_t FlutterDesktopEngineProcessMessages(FlutterDesktopEngineRef engine) {
  LiveEngine(engine, "FlutterDesktopEngineProcessMessages");
  // Nothing is ever scheduled here.
  return std::numeric_limits<uint64_t>::max();
}

void FlutterDesktopEngineReloadSystemFonts(FlutterDesktopEngineRef engine) {
  LiveEngine(engine, "FlutterDesktopEngineReloadSystemFonts");
}

FlutterDesktopPluginRegistrarRef FlutterDesktopEngineGetPluginRegistrar(
    FlutterDesktopEngineRef engine, const char* /*plugin_name*/) {
  if (!LiveEngine(engine, "FlutterDesktopEngineGetPluginRegistrar")) return nullptr;
  // One registrar serves every plug-in, as in Flutter's engine, which
  // ignores the name.
  if (engine->registrar == nullptr) {
    engine->registrar = new FlutterDesktopPluginRegistrar();
    engine->registrar->engine = engine;
  }
  return engine->registrar;
}

FlutterDesktopMessengerRef FlutterDesktopEngineGetMessenger(FlutterDesktopEngineRef engine) {
  if (!LiveEngine(engine, "FlutterDesktopEngineGetMessenger")) return nullptr;
  return engine->messenger;
}

FlutterDesktopTextureRegistrarRef FlutterDesktopEngineGetTextureRegistrar(
    FlutterDesktopEngineRef engine) {
  if (!LiveEngine(engine, "FlutterDesktopEngineGetTextureRegistrar")) return nullptr;
  return &engine->texture_registrar;
}

void FlutterDesktopEngineSetNextFrameCallback(FlutterDesktopEngineRef engine, VoidCallback callback,
                                              void* user_data) {
  if (!LiveEngine(engine, "FlutterDesktopEngineSetNextFrameCallback")) return;
  if (!flutter_stand_in::OnPlatformThread(engine)) {
    Misuse("FlutterDesktopEngineSetNextFrameCallback off the platform thread");
    return;
  }
  if (callback == nullptr) return;
  engine->frame_callbacks.push_back({callback, user_data});
  flutter_stand_in::ScheduleFrame(engine);
}

bool FlutterDesktopEngineProcessExternalWindowMessage(FlutterDesktopEngineRef engine, HWND, UINT,
                                                      WPARAM, LPARAM, LRESULT*) {
  LiveEngine(engine, "FlutterDesktopEngineProcessExternalWindowMessage");
  // No lifecycle state here consumes a message.
  return false;
}

// ---- Plug-in registrar ----

FlutterDesktopMessengerRef FlutterDesktopPluginRegistrarGetMessenger(
    FlutterDesktopPluginRegistrarRef registrar) {
  if (!LiveRegistrar(registrar, "FlutterDesktopPluginRegistrarGetMessenger")) return nullptr;
  return registrar->engine->messenger;
}

FlutterDesktopTextureRegistrarRef FlutterDesktopRegistrarGetTextureRegistrar(
    FlutterDesktopPluginRegistrarRef registrar) {
  if (!LiveRegistrar(registrar, "FlutterDesktopRegistrarGetTextureRegistrar")) return nullptr;
  return &registrar->engine->texture_registrar;
}

void FlutterDesktopPluginRegistrarSetDestructionHandler(
    FlutterDesktopPluginRegistrarRef registrar, FlutterDesktopOnPluginRegistrarDestroyed callback) {
  if (!LiveRegistrar(registrar, "FlutterDesktopPluginRegistrarSetDestructionHandler")) return;
  if (callback == nullptr) {
    // Flutter's engine would call it at shutdown.
    Misuse("FlutterDesktopPluginRegistrarSetDestructionHandler without a handler");
    return;
  }
  registrar->destruction_handlers.insert(callback);
}
