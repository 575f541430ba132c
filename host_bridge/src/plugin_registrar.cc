#include "flutter/plugin_registrar.h"

#include <iostream>
#include <map>
#include <memory>
#include <string>
#include <utility>

#include "texture_registrar_impl.h"

namespace flutter {

namespace {

// Holds the messenger lock for one scope.
class MessengerLock {
 public:
  explicit MessengerLock(FlutterDesktopMessengerRef messenger) : messenger_(messenger) {
    FlutterDesktopMessengerLock(messenger_);
  }
  ~MessengerLock() { FlutterDesktopMessengerUnlock(messenger_); }
  MessengerLock(const MessengerLock&) = delete;
  MessengerLock& operator=(const MessengerLock&) = delete;

 private:
  FlutterDesktopMessengerRef messenger_;
};

// Sends the one response of a message; the engine frees the handle with it.
// A response may come from any thread and after the engine stopped, when
// there is no one left to reach: the embedding's contract is to check
// availability inside the lock first.
void Respond(FlutterDesktopMessengerRef messenger,
             const FlutterDesktopMessageResponseHandle* handle, const uint8_t* data,
             size_t data_size) {
  MessengerLock lock(messenger);
  if (!FlutterDesktopMessengerIsAvailable(messenger)) return;
  FlutterDesktopMessengerSendResponse(messenger, handle, data, data_size);
}

// The reply of one incoming message; it sends once, however often it is
// called. It holds a reference to the messenger, which stays a valid object
// as long as one is held.
BinaryReply MakeReply(FlutterDesktopMessengerRef messenger,
                      const FlutterDesktopMessageResponseHandle* handle) {
  std::shared_ptr<FlutterDesktopMessenger> shared(FlutterDesktopMessengerAddRef(messenger),
                                                  FlutterDesktopMessengerRelease);
  return [shared, handle](const uint8_t* data, size_t data_size) mutable {
    MessengerLock lock(shared.get());
    if (!FlutterDesktopMessengerIsAvailable(shared.get())) return;
    if (handle == nullptr) {
      std::cerr << "flutter: a message was answered twice; the second answer is dropped"
                << std::endl;
      return;
    }
    FlutterDesktopMessengerSendResponse(shared.get(), handle, data, data_size);
    handle = nullptr;
  };
}

// The messenger of one registrar, over the embedding's C messenger. Each
// operation passes straight to the C interface, as Flutter's wrapper does:
// whatever the embedding refuses there reaches it.
class BinaryMessengerImpl : public BinaryMessenger {
 public:
  explicit BinaryMessengerImpl(FlutterDesktopMessengerRef core_messenger)
      : messenger_(core_messenger) {}

  // Unbinds nothing: the engine destroys registrars only at shutdown, once
  // the messenger reaches no engine.
  ~BinaryMessengerImpl() override = default;

  BinaryMessengerImpl(const BinaryMessengerImpl&) = delete;
  BinaryMessengerImpl& operator=(const BinaryMessengerImpl&) = delete;

  void Send(const std::string& channel, const uint8_t* message, size_t message_size,
            BinaryReply reply) const override {
    if (!reply) {
      FlutterDesktopMessengerSend(messenger_, channel.c_str(), message, message_size);
      return;
    }
    auto pending = std::make_unique<BinaryReply>(std::move(reply));
    if (FlutterDesktopMessengerSendWithReply(messenger_, channel.c_str(), message, message_size,
                                             ForwardReply, pending.get())) {
      pending.release();  // ForwardReply owns it now
    }
  }

  void SetMessageHandler(const std::string& channel, BinaryMessageHandler handler) override {
    if (!handler) {
      handlers_.erase(channel);
      FlutterDesktopMessengerSetCallback(messenger_, channel.c_str(), nullptr, nullptr);
      return;
    }
    // std::map keeps the address of an element stable until it is erased.
    BinaryMessageHandler& slot = handlers_[channel];
    slot = std::move(handler);
    FlutterDesktopMessengerSetCallback(messenger_, channel.c_str(), ForwardMessage, &slot);
  }

 private:
  static void ForwardReply(const uint8_t* data, size_t data_size, void* user_data) {
    std::unique_ptr<BinaryReply> reply(static_cast<BinaryReply*>(user_data));
    (*reply)(data, data_size);
  }

  static void ForwardMessage(FlutterDesktopMessengerRef messenger,
                             const FlutterDesktopMessage* message, void* user_data) {
    const FlutterDesktopMessageResponseHandle* handle = message->response_handle;
    BinaryReply reply;
    try {
      reply = MakeReply(messenger, handle);
    } catch (...) {
      // Out of memory before the handler got the message: the caller still
      // gets its one response, an empty one.
      if (handle != nullptr) Respond(messenger, handle, nullptr, 0);
      return;
    }
    const auto& handler = *static_cast<const BinaryMessageHandler*>(user_data);
    handler(message->message, message->message_size, std::move(reply));
  }

  FlutterDesktopMessengerRef messenger_;
  std::map<std::string, BinaryMessageHandler> handlers_;
};

}  // namespace

PluginRegistrar::PluginRegistrar(FlutterDesktopPluginRegistrarRef core_registrar)
    : registrar_(core_registrar),
      messenger_(std::make_unique<BinaryMessengerImpl>(
          FlutterDesktopPluginRegistrarGetMessenger(core_registrar))),
      texture_registrar_(std::make_unique<internal::TextureRegistrarImpl>(
          FlutterDesktopRegistrarGetTextureRegistrar(core_registrar))) {}

PluginRegistrar::~PluginRegistrar() { ClearPlugins(); }

void PluginRegistrar::AddPlugin(std::unique_ptr<Plugin> plugin) {
  plugins_.insert(std::move(plugin));
}

void PluginRegistrar::ClearPlugins() { plugins_.clear(); }

// static
PluginRegistrarManager* PluginRegistrarManager::GetInstance() {
  static PluginRegistrarManager* instance = new PluginRegistrarManager();
  return instance;
}

// static
void PluginRegistrarManager::OnRegistrarDestroyed(FlutterDesktopPluginRegistrarRef registrar) {
  GetInstance()->registrars_.erase(registrar);
}

}  // namespace flutter
