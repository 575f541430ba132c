#include "nrpt_rules.h"

#include <windows.h>

#include <platform/registry_value.h>
#include <win_resources/scoped_handles.h>

#include <iterator>

#include "../debug_log.h"
#include "nrpt_name_list.h"

namespace mvutils {

namespace {

using win_resources::ScopedLibrary;
using win_resources::ScopedRegKey;

// Names the registry keys and values as the DNS Client service reads them.
constexpr wchar_t kNrptPolicyKey[] =  // under HKEY_LOCAL_MACHINE
    L"SYSTEM\\CurrentControlSet\\services\\Dnscache\\Parameters\\DnsPolicyConfig";
constexpr wchar_t kNrptRuleKeyName[] = L"{9f1e4b2c-7a3d-4c58-b6e1-2f0a8d5c3719}";
// Marks rule keys of ours under other names too.
constexpr wchar_t kNrptRuleComment[] = L"Mirovel V2 split tunneling";
constexpr wchar_t kVersionValue[] = L"Version";
constexpr wchar_t kNameValue[] = L"Name";
constexpr wchar_t kGenericDnsServersValue[] = L"GenericDNSServers";
constexpr wchar_t kConfigOptionsValue[] = L"ConfigOptions";
constexpr wchar_t kCommentValue[] = L"Comment";
constexpr DWORD kRuleVersion = 2;
constexpr DWORD kRuleConfigOptions = 8;  // generic DNS servers
constexpr wchar_t kDnsServerSeparator[] = L";";
constexpr wchar_t kLoggedNameSeparator[] = L", ";

constexpr REGSAM kPolicyRemoveAccess = KEY_READ | KEY_WRITE | DELETE;
constexpr REGSAM kPolicyCreateAccess = KEY_READ | KEY_WRITE;
constexpr REGSAM kRuleCreateAccess = KEY_WRITE;
static_assert(kPolicyRemoveAccess == 0x3001F, "policy key access for removal");
static_assert(kPolicyCreateAccess == 0x2001F, "policy key access for creation");
static_assert(kRuleCreateAccess == 0x20006, "rule key access");

// Sizes the key name buffer: key names are at most 255 units, and a longer
// one ends the enumeration.
constexpr DWORD kKeyNameBufferUnits = 256;

// Lists the rule's values, written in this order.
enum class RuleData { kVersion, kNameList, kDnsServers, kConfigOptions, kComment };
struct RuleValue {
  const wchar_t* name;
  DWORD type;
  RuleData data;
};
constexpr RuleValue kRuleValues[] = {
    {kVersionValue, REG_DWORD, RuleData::kVersion},
    {kNameValue, REG_MULTI_SZ, RuleData::kNameList},
    {kGenericDnsServersValue, REG_SZ, RuleData::kDnsServers},
    {kConfigOptionsValue, REG_DWORD, RuleData::kConfigOptions},
    {kCommentValue, REG_SZ, RuleData::kComment},
};

// Holds what the rule's values hold for one call.
struct RuleContents {
  std::wstring name_list;    // multi-string, terminators included
  std::wstring dns_servers;  // joined, without terminator
};

LSTATUS WriteDword(HKEY key, const wchar_t* name, DWORD value) {
  return RegSetValueExW(key, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value),
                        sizeof(value));
}

// Writes units of text, the whole data with its terminators.
LSTATUS WriteText(HKEY key, const wchar_t* name, DWORD type, const wchar_t* text, size_t units) {
  return RegSetValueExW(key, name, 0, type, reinterpret_cast<const BYTE*>(text),
                        static_cast<DWORD>(units * sizeof(wchar_t)));
}

LSTATUS WriteRuleValue(HKEY rule, const RuleValue& value, const RuleContents& contents) {
  switch (value.data) {
    case RuleData::kVersion:
      return WriteDword(rule, value.name, kRuleVersion);
    case RuleData::kConfigOptions:
      return WriteDword(rule, value.name, kRuleConfigOptions);
    case RuleData::kNameList:
      return WriteText(rule, value.name, value.type, contents.name_list.c_str(),
                       contents.name_list.size());
    case RuleData::kDnsServers:
      return WriteText(rule, value.name, value.type, contents.dns_servers.c_str(),
                       contents.dns_servers.size() + 1);
    case RuleData::kComment:
      return WriteText(rule, value.name, value.type, kNrptRuleComment, std::size(kNrptRuleComment));
  }
  return ERROR_INVALID_PARAMETER;
}

// Writes each value only while every write before it succeeded, and returns
// the first failure.
LSTATUS WriteRuleValues(HKEY rule, const RuleContents& contents) {
  for (const RuleValue& value : kRuleValues) {
    const LSTATUS status = WriteRuleValue(rule, value, contents);
    if (status != ERROR_SUCCESS) return status;
  }
  return ERROR_SUCCESS;
}

// A rule key of ours under another name: a "Comment" that is a REG_SZ equal
// to ours, letter case included.
bool CarriesOurComment(HKEY policy, const std::wstring& sub_key_name) {
  ScopedRegKey sub_key;
  if (RegOpenKeyExW(policy, sub_key_name.c_str(), 0, KEY_QUERY_VALUE, sub_key.receive()) !=
      ERROR_SUCCESS) {
    return false;
  }
  const platform::RegistryValue comment = platform::ReadRegistryValue(sub_key.get(), kCommentValue);
  if (!comment.ok() || comment.type != REG_SZ) return false;
  // The stored value must equal ours followed only by NULs (none, its one
  // terminator or any number more): text after an embedded NUL makes it
  // another comment. An odd last byte is no part of a unit and is left out.
  std::wstring text = comment.units;
  text.erase(text.find_last_not_of(L'\0') + 1);
  return text == kNrptRuleComment;
}

// Names the sub keys of policy that are rule keys of ours.
std::vector<std::wstring> SelectRuleKeys(HKEY policy) {
  std::vector<std::wstring> selected;
  for (DWORD index = 0;; ++index) {
    wchar_t name[kKeyNameBufferUnits];
    DWORD length = kKeyNameBufferUnits;
    if (RegEnumKeyExW(policy, index, name, &length, nullptr, nullptr, nullptr, nullptr) !=
        ERROR_SUCCESS) {
      break;
    }
    std::wstring sub_key_name(name, length);
    if (sub_key_name == kNrptRuleKeyName || CarriesOurComment(policy, sub_key_name)) {
      selected.push_back(std::move(sub_key_name));
    }
  }
  return selected;
}

}  // namespace

NetworkStatus RemoveNrptRules(bool* removed) {
  if (removed != nullptr) *removed = false;
  ScopedRegKey policy;
  LSTATUS status =
      RegOpenKeyExW(HKEY_LOCAL_MACHINE, kNrptPolicyKey, 0, kPolicyRemoveAccess, policy.receive());
  if (status == ERROR_FILE_NOT_FOUND) return NetworkStatus::Success();
  if (status != ERROR_SUCCESS) {
    DebugLogCode(L"C++: NRPT open policy root failed. Error: ", static_cast<uint32_t>(status));
    return NetworkStatus::Failure(NetworkStep::kOpenNrptPolicy, static_cast<uint32_t>(status));
  }

  // Selects the keys first: deleting while enumerating would shift the
  // indexes.
  NetworkStatus result = NetworkStatus::Success();
  for (const std::wstring& sub_key_name : SelectRuleKeys(policy.get())) {
    status = RegDeleteTreeW(policy.get(), sub_key_name.c_str());
    if (status == ERROR_SUCCESS) {
      DebugLog(L"C++: NRPT rule removed: " + sub_key_name);
      if (removed != nullptr) *removed = true;
    } else if (status != ERROR_FILE_NOT_FOUND) {
      DebugLogCode(L"C++: NRPT rule delete error: ", static_cast<uint32_t>(status));
      if (result.ok()) {
        result =
            NetworkStatus::Failure(NetworkStep::kDeleteNrptRule, static_cast<uint32_t>(status));
      }
    }
  }
  return result;
}

void FlushResolverCache() {
  ScopedLibrary dnsapi(LoadLibraryW(L"dnsapi.dll"));
  if (!dnsapi) return;
  using FlushFunction = BOOL(WINAPI*)();
  auto flush =
      reinterpret_cast<FlushFunction>(GetProcAddress(dnsapi.get(), "DnsFlushResolverCache"));
  // Goes past a failed flush, which changes nothing we could mend.
  if (flush != nullptr) BestEffort(flush());
}

NetworkStatus DisableNrpt() {
  bool removed = false;
  const NetworkStatus result = RemoveNrptRules(&removed);
  if (removed) FlushResolverCache();
  return result;
}

NetworkStatus SetNrptRules(const std::vector<std::wstring>& domains,
                           const std::vector<std::wstring>& dns_servers) {
  if (domains.empty() || dns_servers.empty()) return DisableNrpt();
  // Fails before the rule in force is touched when an entry holds a NUL: a
  // registry string ends at its first NUL, so such an entry cannot be
  // written as asked.
  if (AnyHoldsNul(domains) || AnyHoldsNul(dns_servers)) {
    DebugLog(L"C++: NRPT entry holds a NUL, rule left as it was");
    return NetworkStatus::Failure(NetworkStep::kCheckNrptEntries, ERROR_INVALID_PARAMETER);
  }

  // Builds the names before the old rule goes, so that a list without a
  // usable name removes the rule exactly as DisableNrpt does, flush included.
  const std::vector<std::wstring> names = BuildNrptNameList(domains);
  if (names.empty()) return DisableNrpt();

  // Removes every rule first, so that the values always go into a fresh key.
  const NetworkStatus removed = RemoveNrptRules(nullptr);
  if (!removed.ok()) return removed;

  ScopedRegKey policy;
  LSTATUS status =
      RegCreateKeyExW(HKEY_LOCAL_MACHINE, kNrptPolicyKey, 0, nullptr, REG_OPTION_NON_VOLATILE,
                      kPolicyCreateAccess, nullptr, policy.receive(), nullptr);
  if (status != ERROR_SUCCESS) {
    DebugLogCode(L"C++: NRPT create policy root failed. Error: ", static_cast<uint32_t>(status));
    return NetworkStatus::Failure(NetworkStep::kCreateNrptPolicy, static_cast<uint32_t>(status));
  }
  ScopedRegKey rule;
  status = RegCreateKeyExW(policy.get(), kNrptRuleKeyName, 0, nullptr, REG_OPTION_NON_VOLATILE,
                           kRuleCreateAccess, nullptr, rule.receive(), nullptr);
  policy.reset();
  if (status != ERROR_SUCCESS) {
    DebugLogCode(L"C++: NRPT create rule failed. Error: ", static_cast<uint32_t>(status));
    return NetworkStatus::Failure(NetworkStep::kCreateNrptRule, static_cast<uint32_t>(status));
  }

  const RuleContents contents{ToMultiString(names),
                              JoinWithSeparator(dns_servers, kDnsServerSeparator)};
  status = WriteRuleValues(rule.get(), contents);
  rule.reset();
  if (status == ERROR_SUCCESS) {
    DebugLog(L"C++: NRPT rule set for " + JoinWithSeparator(names, kLoggedNameSeparator) +
             L" via " + contents.dns_servers);
    FlushResolverCache();
    return NetworkStatus::Success();
  }
  DebugLog(L"C++: NRPT rule write failed, rolling back");
  // Removes the half-written key, which RemoveNrptRules finds by its name,
  // and answers the write's failure; what the removal could not delete it
  // has logged.
  BestEffort(RemoveNrptRules(nullptr));
  FlushResolverCache();
  return NetworkStatus::Failure(NetworkStep::kWriteNrptRule, static_cast<uint32_t>(status));
}

}  // namespace mvutils
