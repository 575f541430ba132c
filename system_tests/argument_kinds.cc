#include "argument_kinds.h"

#include <flutter/standard_message_codec.h>
#include <flutter/standard_method_codec.h>

#include <memory>

namespace system_tests {

using flutter::EncodableList;
using flutter::EncodableMap;
using flutter::EncodableValue;

std::vector<ArgumentKind> AllArgumentKinds() {
  return {
      {"absent", std::nullopt},
      {"null", EncodableValue()},
      {"bool", EncodableValue(true)},
      {"int32", EncodableValue(int32_t{7})},
      {"int64", EncodableValue(int64_t{1} << 40)},
      {"double", EncodableValue(1.5)},
      {"string", EncodableValue("x")},
      {"uint8 list", EncodableValue(std::vector<uint8_t>{1, 2})},
      {"int32 list", EncodableValue(std::vector<int32_t>{1})},
      {"int64 list", EncodableValue(std::vector<int64_t>{1})},
      {"float32 list", EncodableValue(std::vector<float>{1.0f})},
      {"float64 list", EncodableValue(std::vector<double>{1.0})},
      {"list", EncodableValue(EncodableList{EncodableValue(int32_t{1})})},
      {"map", EncodableValue(EncodableMap{{EncodableValue("k"), EncodableValue(int32_t{1})}})},
  };
}

std::string RawCallLine(const std::string& channel, const std::string& method,
                        const ArgumentKind& argument) {
  std::vector<uint8_t> bytes;
  if (argument.value) {
    flutter::MethodCall<EncodableValue> call(method,
                                             std::make_unique<EncodableValue>(*argument.value));
    bytes = *flutter::StandardMethodCodec::GetInstance().EncodeMethodCall(call);
  } else {
    bytes = *flutter::StandardMessageCodec::GetInstance().EncodeMessage(EncodableValue(method));
  }
  static const char kDigits[] = "0123456789ABCDEF";
  std::string line = channel + " !";
  for (uint8_t byte : bytes) {
    line.push_back(kDigits[byte >> 4]);
    line.push_back(kDigits[byte & 15]);
  }
  return line;
}

}  // namespace system_tests
