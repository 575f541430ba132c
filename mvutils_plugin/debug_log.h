// Diagnostic lines on the debugger output.
#ifndef MVUTILS_PLUGIN_DEBUG_LOG_H_
#define MVUTILS_PLUGIN_DEBUG_LOG_H_

#include <cstdint>
#include <string>

namespace mvutils {

// Writes message, then a line break in a second call.
void DebugLog(const std::wstring& message);

// Writes message followed directly by code in unsigned decimal (an HRESULT
// with its top bit set is ten digits, never negative).
void DebugLogCode(const std::wstring& message, uint32_t code);

}  // namespace mvutils

#endif  // MVUTILS_PLUGIN_DEBUG_LOG_H_
