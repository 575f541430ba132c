// One registry value read whole, exactly as the registry holds it. Callers
// put their own rules on top (expansion, where a text ends, size limits).
#ifndef PLATFORM_REGISTRY_VALUE_H_
#define PLATFORM_REGISTRY_VALUE_H_

#include <windows.h>

#include <string>

namespace platform {

// A value's type and data. The data is held as UTF-16 units, every NUL
// included (embedded or trailing, none added); a value of an odd byte count
// keeps its last byte apart in odd_byte.
struct RegistryValue {
  LSTATUS status = ERROR_FILE_NOT_FOUND;  // ERROR_SUCCESS when read
  DWORD type = REG_NONE;
  std::wstring units;
  bool has_odd_byte = false;
  BYTE odd_byte = 0;

  bool ok() const { return status == ERROR_SUCCESS; }
  // The data's size as the registry gives it.
  DWORD byte_count() const {
    return static_cast<DWORD>(units.size() * sizeof(wchar_t)) + (has_odd_byte ? 1 : 0);
  }
};

// Reads value_name (null: the default value) of an open key, whatever its
// size: a value that fits the first buffer costs one call, a longer one is
// read again into a buffer of the size the registry reports, and again if it
// grew meanwhile. status carries the registry's error otherwise
// (ERROR_FILE_NOT_FOUND for a missing value; ERROR_MORE_DATA when it kept
// growing past every attempt).
RegistryValue ReadRegistryValue(HKEY key, const wchar_t* value_name);

// Returns the text that a reader stopping at the first NUL sees in value: its
// units up to the first NUL, an odd last byte counted as the low byte of one
// more unit.
std::wstring TextBeforeFirstNul(const RegistryValue& value);

}  // namespace platform

#endif  // PLATFORM_REGISTRY_VALUE_H_
