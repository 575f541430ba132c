#include "debug_log.h"

#include <windows.h>

namespace mvutils {

void DebugLog(const std::wstring& message) {
  OutputDebugStringW(message.c_str());
  OutputDebugStringW(L"\n");
}

void DebugLogCode(const std::wstring& message, uint32_t code) {
  DebugLog(message + std::to_wstring(code));
}

}  // namespace mvutils
