#include "platform/registry_value.h"

namespace platform {

namespace {

// Most values fit the first buffer: one registry call each.
constexpr size_t kFirstReadUnits = 512;
// Reads again this often while the value keeps outgrowing the buffer.
constexpr int kReadAttempts = 4;

}  // namespace

RegistryValue ReadRegistryValue(HKEY key, const wchar_t* value_name) {
  RegistryValue value;
  std::wstring buffer(kFirstReadUnits, L'\0');
  for (int attempt = 0; attempt < kReadAttempts; ++attempt) {
    DWORD bytes = static_cast<DWORD>(buffer.size() * sizeof(wchar_t));
    value.status = RegQueryValueExW(key, value_name, nullptr, &value.type,
                                    reinterpret_cast<BYTE*>(buffer.data()), &bytes);
    if (value.status == ERROR_MORE_DATA) {
      // The registry reports the size it needs; an odd one takes part of
      // one more unit.
      buffer.assign((static_cast<size_t>(bytes) + 1) / sizeof(wchar_t), L'\0');
      continue;
    }
    if (value.status != ERROR_SUCCESS) break;
    value.has_odd_byte = (bytes % sizeof(wchar_t)) != 0;
    if (value.has_odd_byte)
      value.odd_byte = reinterpret_cast<const BYTE*>(buffer.data())[bytes - 1];
    buffer.resize(bytes / sizeof(wchar_t));
    value.units = std::move(buffer);
    return value;
  }
  value.type = REG_NONE;
  return value;
}

std::wstring TextBeforeFirstNul(const RegistryValue& value) {
  std::wstring text = value.units;
  if (value.has_odd_byte) text += static_cast<wchar_t>(value.odd_byte);
  const size_t nul = text.find(L'\0');
  if (nul != std::wstring::npos) text.erase(nul);
  return text;
}

}  // namespace platform
