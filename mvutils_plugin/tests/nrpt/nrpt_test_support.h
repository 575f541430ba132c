// What the NRPT tests share: the prefix's policy key, put back as it was
// found; reading values back with their exact bytes; and a copy of the staged
// client with a chosen dnsapi.dll beside it.
#ifndef MVUTILS_PLUGIN_TESTS_NRPT_NRPT_TEST_SUPPORT_H_
#define MVUTILS_PLUGIN_TESTS_NRPT_NRPT_TEST_SUPPORT_H_

#include <windows.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "test_support/console_session.h"

namespace nrpt_test {

constexpr wchar_t kDnscacheKey[] = L"SYSTEM\\CurrentControlSet\\services\\Dnscache";
constexpr wchar_t kParametersKey[] = L"SYSTEM\\CurrentControlSet\\services\\Dnscache\\Parameters";
constexpr wchar_t kPolicyKey[] =
    L"SYSTEM\\CurrentControlSet\\services\\Dnscache\\Parameters\\DnsPolicyConfig";
constexpr wchar_t kRuleKeyName[] = L"{9f1e4b2c-7a3d-4c58-b6e1-2f0a8d5c3719}";
constexpr wchar_t kRuleComment[] = L"Mirovel V2 split tunneling";

// A key path below HKEY_LOCAL_MACHINE.
bool KeyExists(const std::wstring& path);
std::wstring PolicySubKey(const std::wstring& name);
std::vector<std::wstring> PolicySubKeys();

// One value as stored: type and raw bytes.
struct StoredValue {
  DWORD type = REG_NONE;
  std::vector<BYTE> data;
  bool operator==(const StoredValue& other) const {
    return type == other.type && data == other.data;
  }
};
std::optional<StoredValue> ReadValue(const std::wstring& key_path, const wchar_t* name);
StoredValue DwordValue(DWORD value);
// text is the whole data in UTF-16 units, terminators included.
StoredValue TextValue(DWORD type, const std::wstring& text);

// Creates a key (and its missing parents) below HKEY_LOCAL_MACHINE.
bool CreateKey(const std::wstring& path, DWORD options = REG_OPTION_NON_VOLATILE);
bool SetValue(const std::wstring& key_path, const wchar_t* name, const StoredValue& value);
// Replaces the key's access list, given in SDDL ("D:(A;;KA;;;WD)").
bool SetKeyDacl(const std::wstring& path, const wchar_t* sddl);

// Remembers which of the keys down to the policy key exist and which keys
// the policy key holds; on destruction deletes every key below it that was
// not there (access lists reset first) and the levels the test created.
class PolicyKeyGuard {
 public:
  PolicyKeyGuard();
  ~PolicyKeyGuard();
  PolicyKeyGuard(const PolicyKeyGuard&) = delete;
  PolicyKeyGuard& operator=(const PolicyKeyGuard&) = delete;

  bool dnscache_existed() const { return dnscache_existed_; }
  bool parameters_existed() const { return parameters_existed_; }
  bool policy_existed() const { return policy_existed_; }

 private:
  bool dnscache_existed_;
  bool parameters_existed_;
  bool policy_existed_;
  std::vector<std::wstring> sub_keys_;
};

enum class DnsApi {
  kRecording,     // records each DnsFlushResolverCache call
  kWithoutFlush,  // lacks DnsFlushResolverCache
};

// Makes Wine prefer an application's own dnsapi.dll for programs named
// exe_name, through the prefix's per-application override key, and puts the
// key back as it was. (WINEDLLOVERRIDES set with SetEnvironmentVariableW
// does not reach a child's loader in Wine 8.) Programs of that name without
// a dnsapi.dll of their own still get Wine's.
class ScopedDnsapiOverride {
 public:
  explicit ScopedDnsapiOverride(const std::wstring& exe_name);
  ~ScopedDnsapiOverride();
  ScopedDnsapiOverride(const ScopedDnsapiOverride&) = delete;
  ScopedDnsapiOverride& operator=(const ScopedDnsapiOverride&) = delete;

 private:
  std::wstring app_key_;
  std::wstring overrides_key_;
  bool app_key_existed_;
  bool overrides_key_existed_;
  std::optional<std::vector<BYTE>> previous_;  // REG_SZ data
};

// The staged client copied into a fresh folder with a dnsapi.dll stand-in
// beside it, started as a debuggee with the override that makes Wine load
// that DLL.
class NrptClient {
 public:
  explicit NrptClient(DnsApi dnsapi = DnsApi::kRecording);
  ~NrptClient();
  NrptClient(const NrptClient&) = delete;
  NrptClient& operator=(const NrptClient&) = delete;

  bool started() const { return session_ && session_->started(); }

  // Sends "mvutils <method> <json>" and returns the answer line, parsed.
  nlohmann::json Call(const std::string& method, const std::string& json = "");

  // The NRPT diagnostic lines written since the previous call of this.
  std::vector<std::wstring> TakeNrptLines();

  // DnsFlushResolverCache calls recorded so far.
  int FlushCount() const;

 private:
  std::wstring folder_;
  ScopedDnsapiOverride dnsapi_override_;
  std::unique_ptr<test_support::ConsoleSession> session_;
  size_t lines_seen_ = 0;
};

// {"channel":"mvutils","method":..,"success":true}
nlohmann::json Done(const std::string& method);
// {"channel":"mvutils","method":..,"error":{"code":..,"message":..}}
nlohmann::json Failed(const std::string& method, const std::string& code,
                      const std::string& message);

}  // namespace nrpt_test

#endif  // MVUTILS_PLUGIN_TESTS_NRPT_NRPT_TEST_SUPPORT_H_
