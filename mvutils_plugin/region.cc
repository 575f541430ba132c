#include "region.h"

#include <windows.h>

#include <platform/registry_value.h>
#include <platform/text_conversion.h>
#include <win_resources/scoped_handles.h>

namespace mvutils {

namespace {

using win_resources::ScopedRegKey;

constexpr wchar_t kGeoKey[] = L"Control Panel\\International\\Geo";
// Sizes what a value may hold: 64 units, of which the text keeps at most 63
// (the last one holds a NUL), as RegGetValueW reads it into a buffer of
// this size.
constexpr DWORD kGeoBufferBytes = 128;
constexpr DWORD kGeoBufferUnits = kGeoBufferBytes / sizeof(wchar_t);

// Returns the text of a REG_SZ, or of a REG_EXPAND_SZ expanded (its
// expansion must fit the buffer, NUL included); false for any other type or
// for a value too long. The text ends at its first NUL.
bool GeoText(const platform::RegistryValue& value, std::wstring& text) {
  if (value.type == REG_SZ) {
    if (value.byte_count() > kGeoBufferBytes) return false;
    text = platform::TextBeforeFirstNul(value);
    return true;
  }
  if (value.type == REG_EXPAND_SZ) {
    wchar_t expanded[kGeoBufferUnits] = {};
    const DWORD units = ExpandEnvironmentStringsW(platform::TextBeforeFirstNul(value).c_str(),
                                                  expanded, kGeoBufferUnits);
    if (units < 1 || units > kGeoBufferUnits) return false;
    text = expanded;
    return true;
  }
  return false;
}

}  // namespace

std::string ReadGeoValue(const wchar_t* value_name) {
  ScopedRegKey key;
  if (RegOpenKeyExW(HKEY_CURRENT_USER, kGeoKey, 0, KEY_QUERY_VALUE, key.receive()) !=
      ERROR_SUCCESS) {
    return std::string();
  }
  const platform::RegistryValue value = platform::ReadRegistryValue(key.get(), value_name);
  std::wstring text;
  if (!value.ok() || !GeoText(value, text)) return std::string();
  // A value of 64 units without a NUL fits the buffer; its last unit gives
  // way to the NUL.
  if (text.size() >= kGeoBufferUnits) text.resize(kGeoBufferUnits - 1);
  return platform::WideToUtf8(text);
}

}  // namespace mvutils
