#include "flutter/standard_message_codec.h"
#include "flutter/standard_method_codec.h"

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "standard_codec_serializer.h"

namespace flutter {

namespace {

constexpr uint8_t kSuccessEnvelope = 0;
constexpr uint8_t kErrorEnvelope = 1;

std::unique_ptr<std::vector<uint8_t>> EncodeValues(
    std::initializer_list<const EncodableValue*> values, int leading_byte = -1) {
  auto bytes = std::make_unique<std::vector<uint8_t>>();
  {
    codec::ByteWriter writer(bytes.get());
    if (leading_byte >= 0) writer.WriteByte(static_cast<uint8_t>(leading_byte));
    for (const EncodableValue* value : values) {
      if (value) {
        writer.WriteValue(*value);
      } else {
        writer.WriteNull();
      }
    }
  }  // the writer cuts off its spare room
  return bytes;
}

}  // namespace

// static
const StandardMessageCodec& StandardMessageCodec::GetInstance() {
  static const StandardMessageCodec instance;
  return instance;
}

std::unique_ptr<std::vector<uint8_t>> StandardMessageCodec::EncodeMessage(
    const EncodableValue& message) const {
  return EncodeValues({&message});
}

std::unique_ptr<EncodableValue> StandardMessageCodec::DecodeMessage(const uint8_t* message,
                                                                    size_t message_size) const {
  if (message_size == 0) return std::make_unique<EncodableValue>();
  if (message == nullptr) return nullptr;
  codec::ByteReader reader(message, message_size);
  auto value = std::make_unique<EncodableValue>();
  if (!reader.ReadValue(value.get()) || !reader.AtEnd()) return nullptr;
  return value;
}

// static
const StandardMethodCodec& StandardMethodCodec::GetInstance() {
  static const StandardMethodCodec instance;
  return instance;
}

std::unique_ptr<MethodCall<EncodableValue>> StandardMethodCodec::DecodeMethodCallInternal(
    const uint8_t* message, size_t message_size) const {
  if (message == nullptr || message_size == 0) return nullptr;
  codec::ByteReader reader(message, message_size);
  EncodableValue name;
  if (!reader.ReadValue(&name)) return nullptr;
  auto* method_name = std::get_if<std::string>(&name);
  if (method_name == nullptr) return nullptr;
  // Every decoded call carries an argument, as with Flutter's codec: the null
  // value when the call was written with only its name.
  auto arguments = std::make_unique<EncodableValue>();
  if (!reader.AtEnd() && (!reader.ReadValue(arguments.get()) || !reader.AtEnd())) return nullptr;
  return std::make_unique<MethodCall<EncodableValue>>(*method_name, std::move(arguments));
}

std::unique_ptr<std::vector<uint8_t>> StandardMethodCodec::EncodeMethodCallInternal(
    const MethodCall<EncodableValue>& method_call) const {
  const EncodableValue name(method_call.method_name());
  return EncodeValues({&name, method_call.arguments()});
}

std::unique_ptr<std::vector<uint8_t>> StandardMethodCodec::EncodeSuccessEnvelopeInternal(
    const EncodableValue* result) const {
  return EncodeValues({result}, kSuccessEnvelope);
}

std::unique_ptr<std::vector<uint8_t>> StandardMethodCodec::EncodeErrorEnvelopeInternal(
    const std::string& error_code, const std::string& error_message,
    const EncodableValue* error_details) const {
  const EncodableValue code(error_code);
  // An empty message travels as null, as the interface's own codec writes it.
  const EncodableValue message =
      error_message.empty() ? EncodableValue() : EncodableValue(error_message);
  return EncodeValues({&code, &message, error_details}, kErrorEnvelope);
}

bool StandardMethodCodec::DecodeAndProcessResponseEnvelopeInternal(
    const uint8_t* response, size_t response_size, MethodResult<EncodableValue>* result) const {
  if (response_size == 0) {
    result->NotImplemented();
    return true;
  }
  if (response == nullptr) return false;
  // Alignment inside an envelope counts from its first byte, so one reader
  // walks the whole buffer.
  codec::ByteReader reader(response, response_size);
  uint8_t kind = 0;
  if (!reader.ReadByte(&kind)) return false;
  if (kind == kSuccessEnvelope) {
    EncodableValue value;
    if (!reader.ReadValue(&value) || !reader.AtEnd()) return false;
    if (value.IsNull()) {
      result->Success();
    } else {
      result->Success(value);
    }
    return true;
  }
  if (kind != kErrorEnvelope) return false;
  EncodableValue code, message, details;
  if (!reader.ReadValue(&code) || !reader.ReadValue(&message) || !reader.ReadValue(&details)) {
    return false;
  }
  // The interface's codec may append a stack trace (text or null).
  if (!reader.AtEnd()) {
    EncodableValue stack_trace;
    if (!reader.ReadValue(&stack_trace) || !reader.AtEnd()) return false;
    if (!stack_trace.IsNull() && !std::holds_alternative<std::string>(stack_trace)) return false;
  }
  const auto* code_text = std::get_if<std::string>(&code);
  const auto* message_text = std::get_if<std::string>(&message);
  if (code_text == nullptr || (message_text == nullptr && !message.IsNull())) return false;
  const std::string message_string = message_text ? *message_text : std::string();
  if (details.IsNull()) {
    result->Error(*code_text, message_string);
  } else {
    result->Error(*code_text, message_string, details);
  }
  return true;
}

}  // namespace flutter
