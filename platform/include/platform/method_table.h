// The one lookup of every plug-in's method table.
#ifndef PLATFORM_METHOD_TABLE_H_
#define PLATFORM_METHOD_TABLE_H_

#include <cstddef>
#include <cstring>
#include <string>

namespace platform {

// Returns the first entry of table whose name (a C string) equals
// method_name byte for byte, or null. Whole names only: a name with an
// embedded NUL matches nothing.
template <typename Entry, std::size_t kCount>
const Entry* FindMethodEntry(const Entry (&table)[kCount], const std::string& method_name) {
  for (const Entry& entry : table) {
    if (method_name.size() == std::strlen(entry.name) &&
        method_name.compare(0, method_name.size(), entry.name) == 0) {
      return &entry;
    }
  }
  return nullptr;
}

}  // namespace platform

#endif  // PLATFORM_METHOD_TABLE_H_
