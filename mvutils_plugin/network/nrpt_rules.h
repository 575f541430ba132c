// Split DNS as an NRPT rule: one registry key under the DNS Client's policy
// key sends the chosen domains to the VPN's DNS servers. The rule persists
// until it is removed.
#ifndef MVUTILS_PLUGIN_NETWORK_NRPT_RULES_H_
#define MVUTILS_PLUGIN_NETWORK_NRPT_RULES_H_

#include <string>
#include <vector>

namespace mvutils {

// Replaces every rule of ours with one for domains, resolved by dns_servers.
// An empty list of either kind removes the rule instead, as DisableNrpt does.
// An entry holding a NUL fails the call and leaves every rule as it was.
bool SetNrptRules(const std::vector<std::wstring>& domains,
                  const std::vector<std::wstring>& dns_servers);

// Removes every rule of ours and flushes the resolver cache if one was there.
bool DisableNrpt();

// Deletes our rule key and every rule key carrying our comment. removed (may
// be null) tells whether at least one key went. False when the policy key
// cannot be opened or a key cannot be deleted; absence is success.
bool RemoveNrptRules(bool* removed);

// DnsFlushResolverCache of dnsapi.dll when the library has it.
void FlushResolverCache();

}  // namespace mvutils

#endif  // MVUTILS_PLUGIN_NETWORK_NRPT_RULES_H_
