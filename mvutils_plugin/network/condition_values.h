// Turning the interface's texts into the values of address and interface
// conditions: an IPv4 prefix, the VPN adapter's interface LUID.
#ifndef MVUTILS_PLUGIN_NETWORK_CONDITION_VALUES_H_
#define MVUTILS_PLUGIN_NETWORK_CONDITION_VALUES_H_

#include <windows.h>

#include <fwpmu.h>

#include <cstdint>
#include <string>

namespace mvutils {

// Parses "a.b.c.d" or "a.b.c.d/n" (n of one or two digits, at most 32) into
// the network address and mask in host order. Logs why and returns false on
// a malformed text.
bool ParseIpv4Prefix(const std::wstring& text, FWP_V4_ADDR_AND_MASK& out);

// Returns the LUID of the adapter whose friendly name equals friendly_name
// exactly, or 0 when there is none.
uint64_t FindInterfaceLuid(const std::wstring& friendly_name);

}  // namespace mvutils

#endif  // MVUTILS_PLUGIN_NETWORK_CONDITION_VALUES_H_
