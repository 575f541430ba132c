#include "line_protocol.h"

#include <flutter/method_result_functions.h>
#include <flutter/standard_method_codec.h>

#include <nlohmann/json.hpp>

#include "json_values.h"

namespace console_host {

namespace {

using flutter::EncodableValue;
using json = nlohmann::ordered_json;

std::string ToHex(const uint8_t* bytes, size_t size) {
  static const char kDigits[] = "0123456789ABCDEF";
  std::string hex;
  hex.reserve(size * 2);
  for (size_t i = 0; i < size; ++i) {
    hex.push_back(kDigits[bytes[i] >> 4]);
    hex.push_back(kDigits[bytes[i] & 15]);
  }
  return hex;
}

bool FromHex(const std::string& hex, std::vector<uint8_t>* bytes) {
  if (hex.size() % 2 != 0) return false;
  auto digit = [](char c) -> int {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
  };
  for (size_t i = 0; i < hex.size(); i += 2) {
    const int high = digit(hex[i]);
    const int low = digit(hex[i + 1]);
    if (high < 0 || low < 0) return false;
    bytes->push_back(static_cast<uint8_t>(high * 16 + low));
  }
  return true;
}

Request Error(const std::string& message) {
  Request request;
  request.kind = Request::Kind::kError;
  request.error = message;
  return request;
}

json Head(const Request& request) {
  json line;
  line["channel"] = request.channel;
  if (request.raw && request.method.empty()) {
    line["method"] = nullptr;
  } else {
    line["method"] = request.method;
  }
  return line;
}

}  // namespace

Request ParseRequestLine(const std::string& line) {
  Request request;
  if (line.empty() || line[0] == '#') return request;

  const size_t channel_end = line.find(' ');
  if (channel_end == 0) return Error("line starts with a blank");
  if (channel_end == std::string::npos) return Error("expected CHANNEL METHOD [JSON]");
  request.channel = line.substr(0, channel_end);
  const size_t method_begin = channel_end + 1;
  const size_t method_end = line.find(' ', method_begin);
  request.method =
      line.substr(method_begin,
                  method_end == std::string::npos ? std::string::npos : method_end - method_begin);
  if (request.method.empty()) return Error("missing method");

  if (request.method[0] == '!') {
    if (method_end != std::string::npos) return Error("nothing may follow !HEX");
    if (!FromHex(request.method.substr(1), &request.message)) return Error("malformed hex bytes");
    request.raw = true;
    // Name the method the bytes decode to, when they do.
    auto call = flutter::StandardMethodCodec::GetInstance().DecodeMethodCall(request.message);
    request.method = call ? call->method_name() : std::string();
    request.kind = Request::Kind::kCall;
    return request;
  }

  const std::string argument_text =
      method_end == std::string::npos ? std::string() : line.substr(method_end + 1);
  // Stays null without an argument: the call is then the name and the null
  // value, as the interface's codec writes every call.
  std::unique_ptr<EncodableValue> argument;
  if (argument_text.find_first_not_of(" \t") != std::string::npos) {
    json parsed = json::parse(argument_text, nullptr, /*allow_exceptions=*/false);
    if (parsed.is_discarded()) return Error("argument is not valid JSON");
    std::string conversion_error;
    std::optional<EncodableValue> converted = JsonToValue(parsed, &conversion_error);
    if (!converted) return Error(conversion_error);
    argument = std::make_unique<EncodableValue>(*converted);
  }
  flutter::MethodCall<EncodableValue> call(request.method, std::move(argument));
  request.message = *flutter::StandardMethodCodec::GetInstance().EncodeMethodCall(call);
  request.kind = Request::Kind::kCall;
  return request;
}

std::string FormatAnswer(const Request& request, const uint8_t* reply, size_t reply_size) {
  json line = Head(request);
  flutter::MethodResultFunctions<EncodableValue> decoded(
      [&line](const EncodableValue* value) {
        line["success"] = value ? ValueToJson(*value) : json(nullptr);
      },
      [&line](const std::string& code, const std::string& message, const EncodableValue* details) {
        json error;
        error["code"] = code;
        error["message"] = message;
        error["details"] = details ? ValueToJson(*details) : json(nullptr);
        line["error"] = error;
      },
      [&line]() { line["notImplemented"] = true; });
  const bool well_formed =
      flutter::StandardMethodCodec::GetInstance().DecodeAndProcessResponseEnvelope(
          reply, reply_size, &decoded);
  if (!well_formed) line["malformedReply"] = true;
  if (request.raw) line["reply"] = ToHex(reply, reply_size);
  return DumpLine(line);
}

std::string FormatInvoke(const std::string& channel, const uint8_t* message, size_t message_size) {
  json line;
  line["channel"] = channel;
  auto call = flutter::StandardMethodCodec::GetInstance().DecodeMethodCall(message, message_size);
  if (!call) {
    line["invoke"] = nullptr;
    line["bytes"] = ToHex(message, message_size);
    return DumpLine(line);
  }
  line["invoke"] = call->method_name();
  line["arguments"] = call->arguments() ? ValueToJson(*call->arguments()) : json(nullptr);
  return DumpLine(line);
}

std::string FormatInputError(const std::string& error) {
  json line;
  line["inputError"] = error;
  return DumpLine(line);
}

std::string FormatNoReply(const Request& request) {
  json line = Head(request);
  line["noReply"] = true;
  return DumpLine(line);
}

}  // namespace console_host
