#include "nrpt_test_support.h"

#include <sddl.h>

#include <platform/client_names.h>

#include <algorithm>

#include "test_support/wine_paths.h"

namespace nrpt_test {

namespace {

constexpr wchar_t kFlushRecordFileName[] = L"dnsapi_flushes.txt";
constexpr const wchar_t* kClientExe = platform::kClientExecutableName;
constexpr wchar_t kWineAppDefaultsKey[] = L"Software\\Wine\\AppDefaults\\";
constexpr wchar_t kDnsapiOverride[] = L"native,builtin";

std::wstring StandInFolder(DnsApi dnsapi) {
  return test_support::ExecutableDir() +
         (dnsapi == DnsApi::kRecording ? L"dnsapi_recording\\" : L"dnsapi_without_flush\\");
}

// The programs and libraries of the staged layout, without its sub-folders.
bool CopyStagedFiles(const std::wstring& to) {
  const std::wstring from = test_support::StageDir();
  WIN32_FIND_DATAW found;
  HANDLE search = FindFirstFileW((from + L"*").c_str(), &found);
  if (search == INVALID_HANDLE_VALUE) return false;
  bool copied = true;
  do {
    if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) continue;
    copied &=
        CopyFileW((from + found.cFileName).c_str(), (to + found.cFileName).c_str(), TRUE) != FALSE;
  } while (FindNextFileW(search, &found));
  FindClose(search);
  return copied;
}

// The names of the key's sub-keys, sorted; none when it cannot be read.
std::vector<std::wstring> SubKeyNames(const std::wstring& path) {
  std::vector<std::wstring> names;
  HKEY key = nullptr;
  if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) {
    return names;
  }
  wchar_t name[256];
  for (DWORD index = 0;; ++index) {
    DWORD length = 256;
    if (RegEnumKeyExW(key, index, name, &length, nullptr, nullptr, nullptr, nullptr) !=
        ERROR_SUCCESS) {
      break;
    }
    names.emplace_back(name, length);
  }
  RegCloseKey(key);
  std::sort(names.begin(), names.end());
  return names;
}

}  // namespace

bool KeyExists(const std::wstring& path) {
  HKEY key = nullptr;
  // READ_CONTROL alone is refused by a key that denies everything; the
  // question here is only whether the name exists.
  const LSTATUS status = RegOpenKeyExW(HKEY_LOCAL_MACHINE, path.c_str(), 0, KEY_READ, &key);
  if (status == ERROR_SUCCESS) RegCloseKey(key);
  return status != ERROR_FILE_NOT_FOUND;
}

std::wstring PolicySubKey(const std::wstring& name) {
  return std::wstring(kPolicyKey) + L"\\" + name;
}

std::vector<std::wstring> PolicySubKeys() { return SubKeyNames(kPolicyKey); }

void PrintTo(const StoredValue& value, std::ostream* out) {
  static const char kDigits[] = "0123456789abcdef";
  *out << "type " << value.type << ", " << value.data.size() << " bytes:";
  for (BYTE byte : value.data) *out << ' ' << kDigits[byte >> 4] << kDigits[byte & 0xF];
}

std::optional<StoredValue> ReadValue(const std::wstring& key_path, const wchar_t* name) {
  HKEY key = nullptr;
  if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, key_path.c_str(), 0, KEY_QUERY_VALUE, &key) !=
      ERROR_SUCCESS) {
    return std::nullopt;
  }
  StoredValue value;
  DWORD size = 0;
  LSTATUS status = RegQueryValueExW(key, name, nullptr, &value.type, nullptr, &size);
  if (status == ERROR_SUCCESS) {
    value.data.resize(size);
    status = RegQueryValueExW(key, name, nullptr, &value.type, value.data.data(), &size);
    value.data.resize(size);
  }
  RegCloseKey(key);
  if (status != ERROR_SUCCESS) return std::nullopt;
  return value;
}

std::map<std::wstring, StoredValue> ReadAllValues(const std::wstring& key_path) {
  std::map<std::wstring, StoredValue> values;
  HKEY key = nullptr;
  if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, key_path.c_str(), 0, KEY_QUERY_VALUE, &key) !=
      ERROR_SUCCESS) {
    return values;
  }
  DWORD name_units = 0;
  DWORD data_bytes = 0;
  if (RegQueryInfoKeyW(key, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                       &name_units, &data_bytes, nullptr, nullptr) == ERROR_SUCCESS) {
    std::vector<wchar_t> name(name_units + 1);
    for (DWORD index = 0;; ++index) {
      DWORD length = static_cast<DWORD>(name.size());
      StoredValue value;
      value.data.resize(data_bytes);
      DWORD size = data_bytes;
      if (RegEnumValueW(key, index, name.data(), &length, nullptr, &value.type, value.data.data(),
                        &size) != ERROR_SUCCESS) {
        break;
      }
      value.data.resize(size);
      values[std::wstring(name.data(), length)] = value;
    }
  }
  RegCloseKey(key);
  return values;
}

StoredValue DwordValue(DWORD value) {
  const BYTE* bytes = reinterpret_cast<const BYTE*>(&value);
  return StoredValue{REG_DWORD, std::vector<BYTE>(bytes, bytes + sizeof(value))};
}

StoredValue TextValue(DWORD type, const std::wstring& text) {
  const BYTE* bytes = reinterpret_cast<const BYTE*>(text.data());
  return StoredValue{type, std::vector<BYTE>(bytes, bytes + text.size() * sizeof(wchar_t))};
}

bool CreateKey(const std::wstring& path, DWORD options) {
  HKEY key = nullptr;
  if (RegCreateKeyExW(HKEY_LOCAL_MACHINE, path.c_str(), 0, nullptr, options, KEY_ALL_ACCESS,
                      nullptr, &key, nullptr) != ERROR_SUCCESS) {
    return false;
  }
  RegCloseKey(key);
  return true;
}

bool SetValue(const std::wstring& key_path, const wchar_t* name, const StoredValue& value) {
  HKEY key = nullptr;
  if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, key_path.c_str(), 0, KEY_SET_VALUE, &key) !=
      ERROR_SUCCESS) {
    return false;
  }
  const LSTATUS status = RegSetValueExW(key, name, 0, value.type, value.data.data(),
                                        static_cast<DWORD>(value.data.size()));
  RegCloseKey(key);
  return status == ERROR_SUCCESS;
}

bool SetKeyDacl(const std::wstring& path, const wchar_t* sddl) {
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  if (!ConvertStringSecurityDescriptorToSecurityDescriptorW(sddl, SDDL_REVISION_1, &descriptor,
                                                            nullptr)) {
    return false;
  }
  HKEY key = nullptr;
  LSTATUS status = RegOpenKeyExW(HKEY_LOCAL_MACHINE, path.c_str(), 0, WRITE_DAC, &key);
  if (status == ERROR_SUCCESS) {
    status = RegSetKeySecurity(key, DACL_SECURITY_INFORMATION, descriptor);
    RegCloseKey(key);
  }
  LocalFree(descriptor);
  return status == ERROR_SUCCESS;
}

void PolicyKeyTest::SetUp() {
  ASSERT_TRUE(saved_.saved()) << "cannot save the prefix's NRPT state: " << saved_.error();
  ASSERT_TRUE(test_support::DeleteRegistryTree(HKEY_LOCAL_MACHINE, kPolicyKey))
      << "cannot clear the policy key";
}

void PolicyKeyTest::TearDown() {
  EXPECT_TRUE(saved_.Restore()) << "cannot put the prefix's NRPT state back: " << saved_.error();
}

ScopedDnsapiOverride::ScopedDnsapiOverride(const std::wstring& exe_name)
    : saved_(HKEY_CURRENT_USER, kWineAppDefaultsKey + exe_name) {
  if (!saved_.saved()) return;
  const std::wstring overrides_key = kWineAppDefaultsKey + exe_name + L"\\DllOverrides";
  in_force_ = RegSetKeyValueW(HKEY_CURRENT_USER, overrides_key.c_str(), L"dnsapi", REG_SZ,
                              kDnsapiOverride, sizeof(kDnsapiOverride)) == ERROR_SUCCESS;
}

NrptClient::NrptClient(DnsApi dnsapi)
    : folder_(test_support::MakeTempDir(L"nrpt")), dnsapi_override_(kClientExe) {
  if (!dnsapi_override_.in_force() || folder_.empty() || !CopyStagedFiles(folder_) ||
      !CopyFileW((StandInFolder(dnsapi) + L"dnsapi.dll").c_str(), (folder_ + L"dnsapi.dll").c_str(),
                 TRUE)) {
    return;
  }
  test_support::ConsoleOptions options;
  options.executable = folder_ + kClientExe;
  options.capture_debug_output = true;
  session_ = std::make_unique<test_support::ConsoleSession>(options);
}

NrptClient::~NrptClient() {
  session_.reset();
  test_support::RemoveTree(folder_);
}

nlohmann::json NrptClient::Call(const std::string& method, const std::string& json) {
  if (!started()) return "client not started: " + failure();
  std::string line = "mvutils " + method;
  if (!json.empty()) line += " " + json;
  std::optional<nlohmann::json> answer = session_->Call(line);
  return answer ? *answer : nlohmann::json("no answer " + session_->failure());
}

std::vector<std::wstring> NrptClient::TakeNrptLines() {
  std::vector<std::wstring> lines;
  if (!started()) return lines;
  const std::vector<std::wstring> all = session_->DebugLines();
  for (size_t index = lines_seen_; index < all.size(); ++index) {
    if (all[index].rfind(L"C++: NRPT", 0) == 0) lines.push_back(all[index]);
  }
  lines_seen_ = all.size();
  return lines;
}

int NrptClient::FlushCount() const {
  HANDLE record = CreateFileW((folder_ + kFlushRecordFileName).c_str(), GENERIC_READ,
                              FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
  if (record == INVALID_HANDLE_VALUE) return 0;
  std::string text;
  char buffer[4096];
  DWORD read = 0;
  while (ReadFile(record, buffer, sizeof(buffer), &read, nullptr) && read > 0) {
    text.append(buffer, read);
  }
  CloseHandle(record);
  return static_cast<int>(std::count(text.begin(), text.end(), '\n'));
}

nlohmann::json Done(const std::string& method) {
  return {{"channel", "mvutils"}, {"method", method}, {"success", true}};
}

nlohmann::json Failed(const std::string& method, const std::string& code,
                      const std::string& message) {
  return {{"channel", "mvutils"},
          {"method", method},
          {"error", {{"code", code}, {"message", message}, {"details", nullptr}}}};
}

}  // namespace nrpt_test
