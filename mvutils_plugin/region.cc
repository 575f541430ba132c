#include "region.h"

#include <windows.h>

#include <platform/text_conversion.h>

namespace mvutils {

namespace {

constexpr wchar_t kGeoKey[] = L"Control Panel\\International\\Geo";
constexpr DWORD kGeoBufferBytes = 128;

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
  return platform::WideToUtf8(buffer);
}

}  // namespace mvutils
