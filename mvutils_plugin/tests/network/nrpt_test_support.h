// What the NRPT tests share: a fixture that starts each test without a
// policy key and puts the prefix's back as it was found; reading values back
// with their exact bytes; and a copy of the staged client with a chosen
// dnsapi.dll beside it.
#ifndef MVUTILS_PLUGIN_TESTS_NRPT_NRPT_TEST_SUPPORT_H_
#define MVUTILS_PLUGIN_TESTS_NRPT_NRPT_TEST_SUPPORT_H_

#include <windows.h>

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "test_support/console_session.h"
#include "test_support/saved_registry_key.h"

namespace nrpt_test {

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
// Shows a value in a failed expectation as its type and bytes in hex.
void PrintTo(const StoredValue& value, std::ostream* out);
std::optional<StoredValue> ReadValue(const std::wstring& key_path, const wchar_t* name);
// Every value of the key by name; none when it cannot be read.
std::map<std::wstring, StoredValue> ReadAllValues(const std::wstring& key_path);
StoredValue DwordValue(DWORD value);
// text is the whole data in UTF-16 units, terminators included.
StoredValue TextValue(DWORD type, const std::wstring& text);

// Creates a key (and its missing parents) below HKEY_LOCAL_MACHINE.
bool CreateKey(const std::wstring& path, DWORD options = REG_OPTION_NON_VOLATILE);
bool SetValue(const std::wstring& key_path, const wchar_t* name, const StoredValue& value);
// Replaces the key's access list, given in SDDL ("D:(A;;KA;;;WD)").
bool SetKeyDacl(const std::wstring& path, const wchar_t* sddl);

// Saves the DNS client's parameters key with everything below it (the
// policy key with every rule, access list and volatile flag), starts the
// test with no policy key, and puts the saved state back when the test ends,
// passed or failed. A state it cannot save fails the test before it starts.
class PolicyKeyTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

 private:
  test_support::SavedRegistryKey saved_{HKEY_LOCAL_MACHINE, kParametersKey};
};

enum class DnsApi {
  kRecording,     // records each DnsFlushResolverCache call
  kWithoutFlush,  // lacks DnsFlushResolverCache
};

// Makes Wine prefer an application's own dnsapi.dll for programs named
// exe_name, through the prefix's per-application key, and puts that key back
// as it was. (WINEDLLOVERRIDES set with SetEnvironmentVariableW does not
// reach a child's loader in Wine 8.) Programs of that name without a
// dnsapi.dll of their own still get Wine's.
class ScopedDnsapiOverride {
 public:
  explicit ScopedDnsapiOverride(const std::wstring& exe_name);
  ScopedDnsapiOverride(const ScopedDnsapiOverride&) = delete;
  ScopedDnsapiOverride& operator=(const ScopedDnsapiOverride&) = delete;

  bool in_force() const { return in_force_; }

 private:
  test_support::SavedRegistryKey saved_;
  bool in_force_ = false;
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
  std::string failure() const { return session_ ? session_->failure() : "no session"; }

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
