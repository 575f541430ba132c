// DnsQueryConfig, which Wine's iphlpapi.dll imports from dnsapi.dll: with the
// override in force our DLL is the one it binds to. No DNS configuration is
// modelled, so every query answers as a machine without DNS servers does.
#include <windows.h>

namespace {

constexpr LONG kDnsErrorNoDnsServers = 9852;  // DNS_ERROR_NO_DNS_SERVERS

}  // namespace

extern "C" LONG WINAPI DnsQueryConfig(int /*config*/, DWORD /*flag*/, PCWSTR /*adapter_name*/,
                                      void* /*reserved*/, void* /*buffer*/, DWORD* /*length*/) {
  return kDnsErrorNoDnsServers;
}
