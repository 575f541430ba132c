// The MethodResult handed to method-call handlers: it encodes its answer and
// sends it back over the messenger, exactly once.
#ifndef HOST_BRIDGE_FLUTTER_ENGINE_METHOD_RESULT_H_
#define HOST_BRIDGE_FLUTTER_ENGINE_METHOD_RESULT_H_

#include <iostream>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "binary_messenger.h"
#include "method_codec.h"
#include "method_result.h"

namespace flutter {

template <typename T>
class EngineMethodResult : public MethodResult<T> {
 public:
  EngineMethodResult(BinaryReply reply, const MethodCodec<T>* codec)
      : reply_(std::move(reply)), codec_(codec) {}

  // A result dropped unanswered leaves its caller waiting: that is the
  // handler's fault, and only noted here.
  ~EngineMethodResult() override {
    if (reply_) std::cerr << "flutter: a method call was left unanswered" << std::endl;
  }

 protected:
  void SuccessInternal(const T* result) override {
    SendEnvelope(codec_->EncodeSuccessEnvelope(result));
  }
  void ErrorInternal(const std::string& error_code, const std::string& error_message,
                     const T* error_details) override {
    SendEnvelope(codec_->EncodeErrorEnvelope(error_code, error_message, error_details));
  }
  void NotImplementedInternal() override { SendReply(nullptr, 0); }

 private:
  void SendEnvelope(std::unique_ptr<std::vector<uint8_t>> envelope) {
    SendReply(envelope->data(), envelope->size());
  }
  // Every answer after the first is dropped.
  void SendReply(const uint8_t* data, size_t size) {
    if (!reply_) {
      std::cerr << "flutter: a method call was answered twice; the second answer is dropped"
                << std::endl;
      return;
    }
    BinaryReply reply = std::move(reply_);
    reply_ = nullptr;
    reply(data, size);
  }

  BinaryReply reply_;
  const MethodCodec<T>* codec_;
};

}  // namespace flutter

#endif  // HOST_BRIDGE_FLUTTER_ENGINE_METHOD_RESULT_H_
