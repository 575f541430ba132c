// Includes Winsock 2 first: it must come before windows.h, which the own
// header includes.
#include <winsock2.h>
#include <ws2tcpip.h>

#include "condition_values.h"

#include <iphlpapi.h>

#include <memory>
#include <new>

#include "../debug_log.h"

namespace mvutils {

bool ParseIpv4Prefix(const std::wstring& text, FWP_V4_ADDR_AND_MASK& out) {
  size_t slash = text.find(L'/');
  std::wstring address_text = text.substr(0, slash);
  unsigned prefix_length = 32;
  if (slash != std::wstring::npos) {
    std::wstring suffix = text.substr(slash + 1);
    bool valid = !suffix.empty() && suffix.size() <= 2;
    unsigned value = 0;
    for (wchar_t digit : suffix) {
      if (digit < L'0' || digit > L'9') valid = false;
      value = value * 10 + static_cast<unsigned>(digit - L'0');
    }
    if (!valid || value > 32) {
      DebugLog(L"Invalid mask bits: " + text);
      return false;
    }
    prefix_length = value;
  }
  IN_ADDR address{};
  // Refuses a text holding a NUL: InetPtonW would read only up to it and so
  // parse a shorter address.
  if (address_text.find(L'\0') != std::wstring::npos ||
      InetPtonW(AF_INET, address_text.c_str(), &address) != 1) {
    DebugLog(L"Invalid IP address format: " + text);
    return false;
  }
  uint32_t mask = prefix_length == 0 ? 0 : 0xFFFFFFFFu << (32 - prefix_length);
  out.addr = ntohl(address.S_un.S_addr) & mask;
  out.mask = mask;
  return true;
}

uint64_t FindInterfaceLuid(const std::wstring& friendly_name) {
  constexpr ULONG kFlags = GAA_FLAG_INCLUDE_PREFIX;
  ULONG size = 0;
  uint64_t luid = 0;
  if (GetAdaptersAddresses(AF_UNSPEC, kFlags, nullptr, nullptr, &size) == ERROR_BUFFER_OVERFLOW) {
    std::unique_ptr<unsigned char[]> buffer(new (std::nothrow) unsigned char[size]);
    auto* adapters = reinterpret_cast<IP_ADAPTER_ADDRESSES*>(buffer.get());
    if (buffer && GetAdaptersAddresses(AF_UNSPEC, kFlags, nullptr, adapters, &size) == 0) {
      for (auto* adapter = adapters; adapter != nullptr; adapter = adapter->Next) {
        if (adapter->FriendlyName != nullptr && friendly_name == adapter->FriendlyName) {
          luid = adapter->Luid.Value;
          break;
        }
      }
    }
  }
  if (luid == 0) {
    DebugLog(L"Interface " + friendly_name + L" not found");
    return 0;
  }
  DebugLog(L"Interface LUID for " + friendly_name + L" is " + std::to_wstring(luid));
  return luid;
}

}  // namespace mvutils
