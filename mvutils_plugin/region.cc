#include "region.h"

#include <windows.h>

#include <platform/encodable_in_place.h>

#include "answer_guard.h"
#include "channel_entries.h"
#include "text_conversion.h"

namespace mvutils {

namespace {

constexpr wchar_t kGeoKey[] = L"Control Panel\\International\\Geo";
constexpr DWORD kGeoBufferBytes = 128;

flutter::EncodableValue RegionAnswer(const std::string& name, const std::string& nation) {
  return platform::EncodableInPlace(flutter::EncodableMap{
      {flutter::EncodableValue("name"), platform::EncodableInPlace(name)},
      {flutter::EncodableValue("nation"), platform::EncodableInPlace(nation)},
  });
}

}  // namespace

std::string ReadGeoValue(const wchar_t* value_name) {
  wchar_t buffer[kGeoBufferBytes / sizeof(wchar_t)] = {};
  DWORD size = kGeoBufferBytes;
  if (RegGetValueW(HKEY_CURRENT_USER, kGeoKey, value_name, RRF_RT_REG_SZ, nullptr, buffer, &size) !=
      ERROR_SUCCESS) {
    return std::string();
  }
  // RegGetValueW terminates what it returns; the last unit stays NUL anyway.
  buffer[(kGeoBufferBytes / sizeof(wchar_t)) - 1] = L'\0';
  return WideToUtf8(buffer);
}

void HandleGetRegionCountry(const flutter::EncodableValue* /*argument*/, MethodResult& result) {
  AnswerGuarded(
      result,
      [&result] {
        const std::string name = ReadGeoValue(L"Name");
        const std::string nation = ReadGeoValue(L"Nation");
        result.Success(RegionAnswer(name, nation));
      },
      // This entry never fails: values that could not be read are empty.
      [&result] { result.Success(RegionAnswer(std::string(), std::string())); });
}

}  // namespace mvutils
