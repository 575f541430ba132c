// The region configured for the Windows user ("getRegionCountry").
#ifndef MVUTILS_PLUGIN_REGION_H_
#define MVUTILS_PLUGIN_REGION_H_

#include <string>

namespace mvutils {

// Returns a value of the user's Geo key as UTF-8, up to its first NUL; empty
// when it is missing, not a string, or longer than 128 bytes (a REG_EXPAND_SZ:
// when its expansion is, NUL included). A REG_EXPAND_SZ is expanded; a value
// of 64 units without a NUL keeps its first 63.
std::string ReadGeoValue(const wchar_t* value_name);

}  // namespace mvutils

#endif  // MVUTILS_PLUGIN_REGION_H_
