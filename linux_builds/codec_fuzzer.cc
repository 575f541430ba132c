// Feeds arbitrary bytes to the message decoder, the method-call decoder and
// the answer-envelope decoder. Whatever decodes must encode to bytes that
// decode to the same value again.
#include <flutter/method_result_functions.h>
#include <flutter/standard_message_codec.h>
#include <flutter/standard_method_codec.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>

namespace {

using flutter::EncodableValue;

// NaN never equals itself, so a value holding one cannot be compared whole.
bool HoldsNaN(const EncodableValue& value) {
  if (const auto* d = std::get_if<double>(&value)) return std::isnan(*d);
  if (const auto* list = std::get_if<std::vector<double>>(&value)) {
    for (double d : *list)
      if (std::isnan(d)) return true;
  }
  if (const auto* list = std::get_if<std::vector<float>>(&value)) {
    for (float f : *list)
      if (std::isnan(f)) return true;
  }
  if (const auto* list = std::get_if<flutter::EncodableList>(&value)) {
    for (const auto& element : *list)
      if (HoldsNaN(element)) return true;
  }
  if (const auto* map = std::get_if<flutter::EncodableMap>(&value)) {
    for (const auto& [key, element] : *map)
      if (HoldsNaN(key) || HoldsNaN(element)) return true;
  }
  return false;
}

void CheckRoundTrip(const EncodableValue& value) {
  const auto& codec = flutter::StandardMessageCodec::GetInstance();
  auto encoded = codec.EncodeMessage(value);
  auto decoded = codec.DecodeMessage(*encoded);
  if (!decoded) std::abort();  // our own encoding must always decode
  if (!HoldsNaN(value) && !(*decoded == value)) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const auto& message_codec = flutter::StandardMessageCodec::GetInstance();
  if (auto value = message_codec.DecodeMessage(data, size)) CheckRoundTrip(*value);

  const auto& method_codec = flutter::StandardMethodCodec::GetInstance();
  if (auto call = method_codec.DecodeMethodCall(data, size)) {
    if (call->arguments()) CheckRoundTrip(*call->arguments());
  }

  int answers = 0;
  flutter::MethodResultFunctions<EncodableValue> result(
      [&answers](const EncodableValue*) { ++answers; },
      [&answers](const std::string&, const std::string&, const EncodableValue*) { ++answers; },
      [&answers] { ++answers; });
  const bool well_formed = method_codec.DecodeAndProcessResponseEnvelope(data, size, &result);
  // Exactly one answer for well-formed bytes, none for the rest.
  if (answers != (well_formed ? 1 : 0)) std::abort();
  return 0;
}
