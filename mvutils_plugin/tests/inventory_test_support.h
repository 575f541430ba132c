// Real processes under chosen names and registry keys that tests write and
// remove again.
#ifndef MVUTILS_PLUGIN_TESTS_INVENTORY_TEST_SUPPORT_H_
#define MVUTILS_PLUGIN_TESTS_INVENTORY_TEST_SUPPORT_H_

#include <windows.h>

#include <string>
#include <vector>

#include "test_support/saved_registry_key.h"

namespace inventory_test {

// The fixture programs built beside the test executable.
std::wstring FixturePath(const wchar_t* fixture_name);

// Copies a fixture to folder + file_name and runs it until destroyed, with
// arguments after its quoted path on the command line.
class RunningCopy {
 public:
  RunningCopy(const wchar_t* fixture_name, const std::wstring& folder,
              const std::wstring& file_name, const std::wstring& arguments = L"");
  ~RunningCopy();
  RunningCopy(const RunningCopy&) = delete;
  RunningCopy& operator=(const RunningCopy&) = delete;

  bool running() const { return process_ != nullptr; }
  DWORD pid() const { return pid_; }
  const std::wstring& path() const { return path_; }
  // Names the step that kept the copy from running and its Windows code;
  // empty while it runs.
  const std::string& failure() const { return failure_; }

 private:
  std::wstring path_;
  std::string failure_;
  HANDLE process_ = nullptr;
  DWORD pid_ = 0;
};

// Process ids of the running processes named exe_name, in snapshot order.
std::vector<DWORD> SnapshotPidsOf(const std::wstring& exe_name);

// Ends every running process named exe_name (for processes a test started
// indirectly) and waits for them.
void EndProcessesNamed(const std::wstring& exe_name);

// A registry key written for a test with string values, in place of
// whatever was at that path: the key found there (with everything below it)
// or its absence is saved first and put back when this is destroyed.
class TemporaryRegistryKey {
 public:
  struct Value {
    const wchar_t* name;  // null: the default value
    std::wstring text;
    DWORD type = REG_SZ;
  };
  TemporaryRegistryKey(HKEY root, REGSAM view_flag, std::wstring sub_key,
                       const std::vector<Value>& values);
  TemporaryRegistryKey(const TemporaryRegistryKey&) = delete;
  TemporaryRegistryKey& operator=(const TemporaryRegistryKey&) = delete;

  // The key holds the test's values (and nothing else).
  bool created() const { return created_; }
  // Why it could not be written or put back.
  std::string error() const;

  // Puts the saved state back now (the destructor does it otherwise).
  bool Restore() { return saved_.Restore(); }

 private:
  test_support::SavedRegistryKey saved_;
  std::wstring sub_key_;
  bool created_ = false;
};

}  // namespace inventory_test

#endif  // MVUTILS_PLUGIN_TESTS_INVENTORY_TEST_SUPPORT_H_
