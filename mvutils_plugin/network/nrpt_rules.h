// Split DNS as an NRPT rule: one registry key under the DNS Client's policy
// key sends the chosen domains to the VPN's DNS servers. The rule persists
// until it is removed.
#ifndef MVUTILS_PLUGIN_NETWORK_NRPT_RULES_H_
#define MVUTILS_PLUGIN_NETWORK_NRPT_RULES_H_

#include <string>
#include <vector>

#include "network_status.h"

namespace mvutils {

// Replaces every rule of ours with one for domains, resolved by dns_servers.
// An empty list of either kind removes the rule instead, as DisableNrpt does.
// An entry holding a NUL fails the call and leaves every rule as it was.
NetworkStatus SetNrptRules(const std::vector<std::wstring>& domains,
                           const std::vector<std::wstring>& dns_servers);

// Removes every rule of ours and flushes the resolver cache if one was there.
NetworkStatus DisableNrpt();

// Deletes our rule key and every rule key carrying our comment, and tells in
// removed (may be null) whether at least one key went. Fails when the policy
// key cannot be opened or a key cannot be deleted; absence is success.
NetworkStatus RemoveNrptRules(bool* removed);

// Calls DnsFlushResolverCache of dnsapi.dll when the library has it.
void FlushResolverCache();

}  // namespace mvutils

#endif  // MVUTILS_PLUGIN_NETWORK_NRPT_RULES_H_
