// Our stand-in for flutter_windows.dll: one engine object per host, with the
// registrars, the messenger, the view and the top-level delegates that the
// plug-ins reach through the C interface. Everything runs on the caller's
// thread, as the real embedding runs everything on the platform thread.
#include <flutter_windows.h>

#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "flutter_stand_in.h"

struct FlutterDesktopView {
  HWND hwnd = nullptr;
};

struct FlutterDesktopMessenger {
  FlutterStandInEngine* engine = nullptr;
};

struct FlutterDesktopPluginRegistrar {
  FlutterStandInEngine* engine = nullptr;
  std::string plugin_name;
  FlutterDesktopOnPluginRegistrarDestroyed destruction_handler = nullptr;
};

// A message from the interface that awaits the plug-in's answer.
struct FlutterDesktopMessageResponseHandle {
  FlutterDesktopBinaryReply reply = nullptr;
  void* user_data = nullptr;
};

// A message from a plug-in that awaits the interface's answer.
struct FlutterStandInReply {
  FlutterDesktopBinaryReply reply = nullptr;
  void* user_data = nullptr;
};

namespace {

struct ChannelHandler {
  FlutterDesktopMessageCallback callback = nullptr;
  void* user_data = nullptr;
};

struct WindowProcDelegate {
  FlutterDesktopPluginRegistrarRef registrar = nullptr;
  FlutterDesktopWindowProcCallback callback = nullptr;
  void* user_data = nullptr;
};

void Complain(const char* what) { std::fprintf(stderr, "flutter_windows stand-in: %s\n", what); }

}  // namespace

struct FlutterStandInEngine {
  FlutterDesktopMessenger messenger;
  std::unique_ptr<FlutterDesktopView> view;
  // In creation order: engine shutdown destroys them in that order.
  std::vector<std::unique_ptr<FlutterDesktopPluginRegistrar>> registrars;
  std::map<std::string, ChannelHandler> channels;
  std::vector<WindowProcDelegate> delegates;
  std::vector<std::unique_ptr<FlutterDesktopMessageResponseHandle>> pending_responses;
  std::vector<std::unique_ptr<FlutterStandInReply>> pending_replies;
  FlutterStandInInterfaceCallback interface_callback = nullptr;
  void* interface_user_data = nullptr;
};

namespace {

template <typename T>
bool Take(std::vector<std::unique_ptr<T>>* pending, const T* item, T* taken) {
  for (auto it = pending->begin(); it != pending->end(); ++it) {
    if (it->get() == item) {
      *taken = **it;
      pending->erase(it);
      return true;
    }
  }
  return false;
}

bool DeliverToInterface(FlutterDesktopMessengerRef messenger, const char* channel,
                        const uint8_t* message, size_t message_size,
                        FlutterDesktopBinaryReply reply, void* user_data) {
  if (messenger == nullptr || messenger->engine == nullptr || channel == nullptr ||
      (message == nullptr && message_size != 0)) {
    Complain("send with bad arguments");
    return false;
  }
  FlutterStandInEngine* engine = messenger->engine;
  FlutterStandInReply* reply_ref = nullptr;
  if (reply != nullptr) {
    engine->pending_replies.push_back(std::make_unique<FlutterStandInReply>());
    reply_ref = engine->pending_replies.back().get();
    reply_ref->reply = reply;
    reply_ref->user_data = user_data;
  }
  if (engine->interface_callback != nullptr) {
    engine->interface_callback(channel, message, message_size, reply_ref,
                               engine->interface_user_data);
  } else if (reply_ref != nullptr) {
    // Nobody listens on the interface side: the answer is empty.
    FlutterStandInRespondToPlugin(engine, reply_ref, nullptr, 0);
  }
  return true;
}

}  // namespace

// ---- The C interface that the plug-ins use ----

FlutterDesktopMessengerRef FlutterDesktopPluginRegistrarGetMessenger(
    FlutterDesktopPluginRegistrarRef registrar) {
  return registrar ? &registrar->engine->messenger : nullptr;
}

void FlutterDesktopPluginRegistrarSetDestructionHandler(
    FlutterDesktopPluginRegistrarRef registrar, FlutterDesktopOnPluginRegistrarDestroyed callback) {
  if (registrar) registrar->destruction_handler = callback;
}

FlutterDesktopViewRef FlutterDesktopPluginRegistrarGetView(
    FlutterDesktopPluginRegistrarRef registrar) {
  return registrar ? registrar->engine->view.get() : nullptr;
}

void FlutterDesktopPluginRegistrarRegisterTopLevelWindowProcDelegate(
    FlutterDesktopPluginRegistrarRef registrar, FlutterDesktopWindowProcCallback delegate,
    void* user_data) {
  if (!registrar || !delegate) return;
  registrar->engine->delegates.push_back({registrar, delegate, user_data});
}

void FlutterDesktopPluginRegistrarUnregisterTopLevelWindowProcDelegate(
    FlutterDesktopPluginRegistrarRef registrar, FlutterDesktopWindowProcCallback delegate) {
  if (!registrar) return;
  auto& delegates = registrar->engine->delegates;
  for (auto it = delegates.begin(); it != delegates.end(); ++it) {
    if (it->registrar == registrar && it->callback == delegate) {
      delegates.erase(it);
      return;
    }
  }
}

HWND FlutterDesktopViewGetHWND(FlutterDesktopViewRef view) { return view ? view->hwnd : nullptr; }

bool FlutterDesktopMessengerSend(FlutterDesktopMessengerRef messenger, const char* channel,
                                 const uint8_t* message, size_t message_size) {
  return DeliverToInterface(messenger, channel, message, message_size, nullptr, nullptr);
}

bool FlutterDesktopMessengerSendWithReply(FlutterDesktopMessengerRef messenger,
                                          const char* channel, const uint8_t* message,
                                          size_t message_size, FlutterDesktopBinaryReply reply,
                                          void* user_data) {
  return DeliverToInterface(messenger, channel, message, message_size, reply, user_data);
}

void FlutterDesktopMessengerSendResponse(FlutterDesktopMessengerRef messenger,
                                         const FlutterDesktopMessageResponseHandle* handle,
                                         const uint8_t* data, size_t data_length) {
  if (messenger == nullptr || messenger->engine == nullptr) return;
  FlutterDesktopMessageResponseHandle taken;
  if (!Take(&messenger->engine->pending_responses, handle, &taken)) {
    // The real engine treats this as a programming error.
    Complain("response to a message that was already answered or never sent");
    return;
  }
  if (taken.reply) taken.reply(data, data_length, taken.user_data);
}

void FlutterDesktopMessengerSetCallback(FlutterDesktopMessengerRef messenger, const char* channel,
                                        FlutterDesktopMessageCallback callback, void* user_data) {
  if (messenger == nullptr || messenger->engine == nullptr || channel == nullptr) return;
  auto& channels = messenger->engine->channels;
  if (callback == nullptr) {
    channels.erase(channel);
  } else {
    channels[channel] = {callback, user_data};
  }
}

// ---- The host side ----

FlutterStandInEngineRef FlutterStandInEngineCreate(HWND view_window) {
  auto* engine = new FlutterStandInEngine();
  engine->messenger.engine = engine;
  if (view_window != nullptr) {
    engine->view = std::make_unique<FlutterDesktopView>();
    engine->view->hwnd = view_window;
  }
  return engine;
}

void FlutterStandInEngineDestroy(FlutterStandInEngineRef engine) {
  if (engine == nullptr) return;
  while (!engine->registrars.empty()) {
    FlutterStandInEngineDestroyRegistrar(engine, engine->registrars.front().get());
  }
  // Unanswered messages from the interface get an empty answer, as the real
  // engine's shutdown would leave their callers without a reply.
  for (auto& pending : engine->pending_responses) {
    if (pending->reply) pending->reply(nullptr, 0, pending->user_data);
  }
  delete engine;
}

FlutterDesktopPluginRegistrarRef FlutterStandInEngineGetPluginRegistrar(
    FlutterStandInEngineRef engine, const char* plugin_name) {
  if (engine == nullptr || plugin_name == nullptr) return nullptr;
  for (auto& registrar : engine->registrars) {
    if (registrar->plugin_name == plugin_name) return registrar.get();
  }
  engine->registrars.push_back(std::make_unique<FlutterDesktopPluginRegistrar>());
  FlutterDesktopPluginRegistrar* registrar = engine->registrars.back().get();
  registrar->engine = engine;
  registrar->plugin_name = plugin_name;
  return registrar;
}

void FlutterStandInEngineDestroyRegistrar(FlutterStandInEngineRef engine,
                                          FlutterDesktopPluginRegistrarRef registrar) {
  if (engine == nullptr) return;
  for (auto it = engine->registrars.begin(); it != engine->registrars.end(); ++it) {
    if (it->get() != registrar) continue;
    std::unique_ptr<FlutterDesktopPluginRegistrar> owned = std::move(*it);
    engine->registrars.erase(it);
    if (owned->destruction_handler) owned->destruction_handler(owned.get());
    // A delegate left behind would be called with a dead user_data.
    for (const auto& delegate : engine->delegates) {
      if (delegate.registrar == owned.get()) Complain("registrar destroyed with a delegate left");
    }
    return;
  }
}

void FlutterStandInSetInterfaceCallback(FlutterStandInEngineRef engine,
                                        FlutterStandInInterfaceCallback callback,
                                        void* user_data) {
  if (engine == nullptr) return;
  engine->interface_callback = callback;
  engine->interface_user_data = user_data;
}

void FlutterStandInRespondToPlugin(FlutterStandInEngineRef engine, FlutterStandInReplyRef reply,
                                   const uint8_t* data, size_t data_size) {
  if (engine == nullptr) return;
  FlutterStandInReply taken;
  if (!Take(&engine->pending_replies, static_cast<const FlutterStandInReply*>(reply), &taken)) {
    Complain("answer to a plug-in message that was already answered");
    return;
  }
  taken.reply(data, data_size, taken.user_data);
}

bool FlutterStandInSendToPlugins(FlutterStandInEngineRef engine, const char* channel,
                                 const uint8_t* message, size_t message_size,
                                 FlutterDesktopBinaryReply reply, void* user_data) {
  if (engine == nullptr || channel == nullptr || (message == nullptr && message_size != 0)) {
    return false;
  }
  auto it = engine->channels.find(channel);
  if (it == engine->channels.end()) {
    if (reply) reply(nullptr, 0, user_data);
    return true;
  }
  const ChannelHandler handler = it->second;
  engine->pending_responses.push_back(std::make_unique<FlutterDesktopMessageResponseHandle>());
  FlutterDesktopMessageResponseHandle* handle = engine->pending_responses.back().get();
  handle->reply = reply;
  handle->user_data = user_data;
  FlutterDesktopMessage desktop_message = {sizeof(FlutterDesktopMessage), channel, message,
                                           message_size, handle};
  handler.callback(&engine->messenger, &desktop_message, handler.user_data);
  return true;
}

bool FlutterStandInHandleTopLevelWindowProc(FlutterStandInEngineRef engine, HWND hwnd,
                                            UINT message, WPARAM wparam, LPARAM lparam,
                                            LRESULT* result) {
  if (engine == nullptr) return false;
  // A snapshot: delegates may (un)register others while they run. One that
  // was removed meanwhile is skipped.
  const std::vector<WindowProcDelegate> snapshot = engine->delegates;
  for (const WindowProcDelegate& delegate : snapshot) {
    bool still_registered = false;
    for (const WindowProcDelegate& current : engine->delegates) {
      if (current.registrar == delegate.registrar && current.callback == delegate.callback &&
          current.user_data == delegate.user_data) {
        still_registered = true;
        break;
      }
    }
    if (!still_registered) continue;
    LRESULT delegate_result = 0;
    if (delegate.callback(hwnd, message, wparam, lparam, delegate.user_data, &delegate_result)) {
      if (result) *result = delegate_result;
      return true;
    }
  }
  return false;
}

int FlutterStandInTopLevelDelegateCount(FlutterStandInEngineRef engine) {
  return engine ? static_cast<int>(engine->delegates.size()) : 0;
}

int FlutterStandInChannelHandlerCount(FlutterStandInEngineRef engine) {
  return engine ? static_cast<int>(engine->channels.size()) : 0;
}

int FlutterStandInPendingResponseCount(FlutterStandInEngineRef engine) {
  return engine ? static_cast<int>(engine->pending_responses.size()) : 0;
}
