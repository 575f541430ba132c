#include "flutter/plugin_registrar.h"

#include <map>
#include <memory>
#include <string>
#include <utility>

namespace flutter {

namespace {

// The messenger of one registrar, over the embedding's C messenger.
class BinaryMessengerImpl : public BinaryMessenger {
 public:
  explicit BinaryMessengerImpl(FlutterDesktopMessengerRef core_messenger)
      : messenger_(core_messenger) {}

  // The embedding must not call into handlers that are gone.
  ~BinaryMessengerImpl() override {
    for (const auto& entry : handlers_) {
      FlutterDesktopMessengerSetCallback(messenger_, entry.first.c_str(), nullptr, nullptr);
    }
  }

  BinaryMessengerImpl(const BinaryMessengerImpl&) = delete;
  BinaryMessengerImpl& operator=(const BinaryMessengerImpl&) = delete;

  void Send(const std::string& channel, const uint8_t* message, size_t message_size,
            BinaryReply reply) const override {
    if (!reply) {
      FlutterDesktopMessengerSend(messenger_, channel.c_str(), message, message_size);
      return;
    }
    auto* pending = new BinaryReply(std::move(reply));
    const bool sent = FlutterDesktopMessengerSendWithReply(messenger_, channel.c_str(), message,
                                                           message_size, ForwardReply, pending);
    if (!sent) delete pending;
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
  // Nothing may unwind into the embedding, which is C: an exception from a
  // handler ends there. A method call's result, destroyed on the way out,
  // still answers its caller (as not implemented).
  static void ForwardReply(const uint8_t* data, size_t data_size, void* user_data) {
    std::unique_ptr<BinaryReply> reply(static_cast<BinaryReply*>(user_data));
    try {
      (*reply)(data, data_size);
    } catch (...) {
    }
  }

  static void ForwardMessage(FlutterDesktopMessengerRef messenger,
                             const FlutterDesktopMessage* message, void* user_data) {
    // A copy, so that a handler may replace itself while it runs.
    BinaryMessageHandler handler = *static_cast<BinaryMessageHandler*>(user_data);
    const FlutterDesktopMessageResponseHandle* response_handle = message->response_handle;
    BinaryReply reply = [messenger, response_handle](const uint8_t* data, size_t data_size) {
      FlutterDesktopMessengerSendResponse(messenger, response_handle, data, data_size);
    };
    try {
      handler(message->message, message->message_size, std::move(reply));
    } catch (...) {
    }
  }

  FlutterDesktopMessengerRef messenger_;
  std::map<std::string, BinaryMessageHandler> handlers_;
};

}  // namespace

PluginRegistrar::PluginRegistrar(FlutterDesktopPluginRegistrarRef core_registrar)
    : registrar_(core_registrar),
      messenger_(std::make_unique<BinaryMessengerImpl>(
          FlutterDesktopPluginRegistrarGetMessenger(core_registrar))) {}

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
