// The methods of the channel "mvutils" and the entry that answers each.
#ifndef MVUTILS_PLUGIN_METHOD_TABLE_H_
#define MVUTILS_PLUGIN_METHOD_TABLE_H_

#include <flutter/encodable_value.h>
#include <flutter/method_result.h>

#include <string>

namespace mvutils {

using MethodResult = flutter::MethodResult<flutter::EncodableValue>;

// An entry gets the call's argument (null when the call has none) and
// answers result exactly once before it returns.
using MethodEntryHandler = void (*)(const flutter::EncodableValue* argument,
                                    MethodResult& result);

struct MethodEntry {
  const char* name;
  MethodEntryHandler handler;
};

// The entry whose name equals method_name byte for byte, or null.
const MethodEntry* FindMethodEntry(const std::string& method_name);

}  // namespace mvutils

#endif  // MVUTILS_PLUGIN_METHOD_TABLE_H_
