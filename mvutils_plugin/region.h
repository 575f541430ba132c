// The region configured for the Windows user ("getRegionCountry").
#ifndef MVUTILS_PLUGIN_REGION_H_
#define MVUTILS_PLUGIN_REGION_H_

#include <string>

namespace mvutils {

// Returns a value of the user's Geo key as UTF-8, read as RegGetValueW reads
// a REG_SZ (a REG_EXPAND_SZ expanded), up to its first NUL; empty when it is
// missing, not a string, or does not fit 128 bytes.
std::string ReadGeoValue(const wchar_t* value_name);

}  // namespace mvutils

#endif  // MVUTILS_PLUGIN_REGION_H_
