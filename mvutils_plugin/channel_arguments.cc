#include "channel_arguments.h"

#include <platform/text_conversion.h>

namespace mvutils {

namespace {

const flutter::EncodableValue* Find(const flutter::EncodableMap& arguments, const char* key) {
  auto it = arguments.find(flutter::EncodableValue(key));
  return it == arguments.end() ? nullptr : &it->second;
}

}  // namespace

std::vector<std::wstring> GetStringListArg(const flutter::EncodableMap& arguments,
                                           const char* key) {
  std::vector<std::wstring> strings;
  const flutter::EncodableValue* value = Find(arguments, key);
  const auto* list = std::get_if<flutter::EncodableList>(value);
  if (list == nullptr) return strings;
  for (const flutter::EncodableValue& element : *list) {
    if (const auto* text = std::get_if<std::string>(&element)) {
      strings.push_back(platform::Utf8ToWide(*text));
    }
  }
  return strings;
}

std::wstring GetStringArg(const flutter::EncodableMap& arguments, const char* key,
                          const std::wstring& default_value) {
  const flutter::EncodableValue* value = Find(arguments, key);
  const auto* text = std::get_if<std::string>(value);
  return text ? platform::Utf8ToWide(*text) : default_value;
}

}  // namespace mvutils
