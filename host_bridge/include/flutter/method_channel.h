// Method calls over a named channel.
#ifndef HOST_BRIDGE_FLUTTER_METHOD_CHANNEL_H_
#define HOST_BRIDGE_FLUTTER_METHOD_CHANNEL_H_

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "binary_messenger.h"
#include "engine_method_result.h"
#include "method_call.h"
#include "method_codec.h"
#include "method_result.h"

namespace flutter {

class EncodableValue;

// Gets each incoming call and must answer it, once, through result.
template <typename T>
using MethodCallHandler =
    std::function<void(const MethodCall<T>& call, std::unique_ptr<MethodResult<T>> result)>;

template <typename T = EncodableValue>
class MethodChannel {
 public:
  // messenger and codec must outlive the channel and its handler.
  MethodChannel(BinaryMessenger* messenger, const std::string& name, const MethodCodec<T>* codec)
      : messenger_(messenger), name_(name), codec_(codec) {}
  ~MethodChannel() = default;
  MethodChannel(const MethodChannel&) = delete;
  MethodChannel& operator=(const MethodChannel&) = delete;

  // Invokes method on the interface. With a null result no answer is awaited.
  void InvokeMethod(const std::string& method, std::unique_ptr<T> arguments,
                    std::unique_ptr<MethodResult<T>> result = nullptr) {
    MethodCall<T> call(method, std::move(arguments));
    std::unique_ptr<std::vector<uint8_t>> message = codec_->EncodeMethodCall(call);
    if (!result) {
      messenger_->Send(name_, message->data(), message->size(), nullptr);
      return;
    }
    // The reply handler must be copyable; it shares the one result.
    std::shared_ptr<MethodResult<T>> shared_result(std::move(result));
    const MethodCodec<T>* codec = codec_;
    messenger_->Send(name_, message->data(), message->size(),
                     [codec, shared_result](const uint8_t* reply, size_t reply_size) {
                       // No answer, or one that is no envelope, means the
                       // interface does not implement the method.
                       if (reply_size == 0 || !codec->DecodeAndProcessResponseEnvelope(
                                                  reply, reply_size, shared_result.get())) {
                         shared_result->NotImplemented();
                       }
                     });
  }

  // The handler stays registered with the messenger after this object is
  // gone, for as long as the messenger lives. A null handler removes it.
  void SetMethodCallHandler(MethodCallHandler<T> handler) const {
    if (!handler) {
      messenger_->SetMessageHandler(name_, nullptr);
      return;
    }
    const MethodCodec<T>* codec = codec_;
    BinaryMessageHandler binary_handler = [handler, codec](const uint8_t* message,
                                                           size_t message_size, BinaryReply reply) {
      // Every call gets exactly one answer. When memory runs out before the
      // handler has the call, that answer is the empty one (not
      // implemented), which needs no memory.
      std::unique_ptr<EngineMethodResult<T>> result;
      try {
        result = std::make_unique<EngineMethodResult<T>>(std::move(reply), codec);
      } catch (...) {
        reply(nullptr, 0);
        return;
      }
      std::unique_ptr<MethodCall<T>> call;
      try {
        call = codec->DecodeMethodCall(message, message_size);
      } catch (...) {
        // Leaves call null: it is assigned only once decoding returned.
      }
      // Bytes that are no method call are answered as not implemented.
      if (!call) {
        result->NotImplemented();
        return;
      }
      handler(*call, std::move(result));
    };
    messenger_->SetMessageHandler(name_, std::move(binary_handler));
  }

 private:
  BinaryMessenger* messenger_;
  std::string name_;
  const MethodCodec<T>* codec_;
};

}  // namespace flutter

#endif  // HOST_BRIDGE_FLUTTER_METHOD_CHANNEL_H_
