#include "json_values.h"

#include <cstdint>
#include <limits>

namespace console_host {

using flutter::EncodableList;
using flutter::EncodableMap;
using flutter::EncodableValue;
using json = nlohmann::ordered_json;

std::optional<EncodableValue> JsonToValue(const json& value, std::string* error) {
  switch (value.type()) {
    case json::value_t::null:
      return EncodableValue();
    case json::value_t::boolean:
      return EncodableValue(value.get<bool>());
    case json::value_t::number_integer: {
      const int64_t number = value.get<int64_t>();
      if (number >= std::numeric_limits<int32_t>::min() &&
          number <= std::numeric_limits<int32_t>::max()) {
        return EncodableValue(static_cast<int32_t>(number));
      }
      return EncodableValue(number);
    }
    case json::value_t::number_unsigned: {
      const uint64_t number = value.get<uint64_t>();
      if (number <= static_cast<uint64_t>(std::numeric_limits<int32_t>::max())) {
        return EncodableValue(static_cast<int32_t>(number));
      }
      if (number <= static_cast<uint64_t>(std::numeric_limits<int64_t>::max())) {
        return EncodableValue(static_cast<int64_t>(number));
      }
      *error = "integer out of the 64-bit range";
      return std::nullopt;
    }
    case json::value_t::number_float:
      return EncodableValue(value.get<double>());
    case json::value_t::string:
      return EncodableValue(value.get<std::string>());
    case json::value_t::array: {
      EncodableList list;
      for (const json& element : value) {
        std::optional<EncodableValue> converted = JsonToValue(element, error);
        if (!converted) return std::nullopt;
        list.push_back(std::move(*converted));
      }
      return EncodableValue(std::move(list));
    }
    case json::value_t::object: {
      EncodableMap map;
      for (auto it = value.begin(); it != value.end(); ++it) {
        std::optional<EncodableValue> converted = JsonToValue(it.value(), error);
        if (!converted) return std::nullopt;
        map[EncodableValue(it.key())] = std::move(*converted);
      }
      return EncodableValue(std::move(map));
    }
    default:
      *error = "unsupported JSON value";
      return std::nullopt;
  }
}

namespace {

template <typename E>
json ArrayOf(const std::vector<E>& elements) {
  json array = json::array();
  for (const E& element : elements) array.push_back(element);
  return array;
}

}  // namespace

json ValueToJson(const EncodableValue& value) {
  if (value.IsNull()) return nullptr;
  if (const auto* b = std::get_if<bool>(&value)) return *b;
  if (const auto* i32 = std::get_if<int32_t>(&value)) return *i32;
  if (const auto* i64 = std::get_if<int64_t>(&value)) return *i64;
  if (const auto* d = std::get_if<double>(&value)) return *d;
  if (const auto* s = std::get_if<std::string>(&value)) return *s;
  if (const auto* u8 = std::get_if<std::vector<uint8_t>>(&value)) return ArrayOf(*u8);
  if (const auto* l32 = std::get_if<std::vector<int32_t>>(&value)) return ArrayOf(*l32);
  if (const auto* l64 = std::get_if<std::vector<int64_t>>(&value)) return ArrayOf(*l64);
  if (const auto* f64 = std::get_if<std::vector<double>>(&value)) return ArrayOf(*f64);
  if (const auto* f32 = std::get_if<std::vector<float>>(&value)) return ArrayOf(*f32);
  if (const auto* list = std::get_if<EncodableList>(&value)) {
    json array = json::array();
    for (const EncodableValue& element : *list) array.push_back(ValueToJson(element));
    return array;
  }
  if (const auto* map = std::get_if<EncodableMap>(&value)) {
    json object = json::object();
    for (const auto& [key, element] : *map) {
      const auto* text = std::get_if<std::string>(&key);
      object[text ? *text : DumpLine(ValueToJson(key))] = ValueToJson(element);
    }
    return object;
  }
  return nullptr;
}

std::string DumpLine(const json& value) {
  return value.dump(-1, ' ', false, json::error_handler_t::replace);
}

}  // namespace console_host
