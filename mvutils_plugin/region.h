// The region configured for the Windows user ("getRegionCountry").
#ifndef MVUTILS_PLUGIN_REGION_H_
#define MVUTILS_PLUGIN_REGION_H_

#include <string>

namespace mvutils {

// Returns a value of the user's Geo key as UTF-8; empty when it is missing,
// not a string, or longer than 63 UTF-16 units.
std::string ReadGeoValue(const wchar_t* value_name);

}  // namespace mvutils

#endif  // MVUTILS_PLUGIN_REGION_H_
