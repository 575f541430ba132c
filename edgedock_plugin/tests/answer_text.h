// A reply of the channel "edgedock" read as text, for tests that send calls
// straight to the stand-in embedding.
#ifndef EDGEDOCK_PLUGIN_TESTS_ANSWER_TEXT_H_
#define EDGEDOCK_PLUGIN_TESTS_ANSWER_TEXT_H_

#include <flutter/encodable_value.h>
#include <flutter/method_result_functions.h>
#include <flutter/standard_method_codec.h>

#include <cstddef>
#include <cstdint>
#include <string>

namespace edgedock_test {

// A reply callback: writes "true", "notImplemented", "error:<code>", or what
// else came back, into the std::string that user_data points to.
inline void RecordAnswer(const uint8_t* data, size_t size, void* user_data) {
  auto* answer = static_cast<std::string*>(user_data);
  // An empty reply is how a channel says not implemented; the interface
  // reads it so before any decoding, as Flutter's method channel does (its
  // codec would read the missing envelope as a success).
  if (size == 0) {
    *answer = "notImplemented";
    return;
  }
  flutter::MethodResultFunctions<flutter::EncodableValue> result(
      [answer](const flutter::EncodableValue* value) {
        const bool* flag = std::get_if<bool>(value);
        *answer = flag && *flag ? "true" : "success other than true";
      },
      [answer](const std::string& code, const std::string&, const flutter::EncodableValue*) {
        *answer = "error:" + code;
      },
      [answer] { *answer = "notImplemented"; });
  if (!flutter::StandardMethodCodec::GetInstance().DecodeAndProcessResponseEnvelope(data, size,
                                                                                    &result)) {
    *answer = "malformed answer";
  }
}

}  // namespace edgedock_test

#endif  // EDGEDOCK_PLUGIN_TESTS_ANSWER_TEXT_H_
