#include "inventory_test_support.h"

#include <psapi.h>
#include <tlhelp32.h>

#include <test_support/wine_paths.h>

namespace inventory_test {

std::wstring FixturePath(const wchar_t* fixture_name) {
  return test_support::ExecutableDir() + fixture_name;
}

RunningCopy::RunningCopy(const wchar_t* fixture_name, const std::wstring& folder,
                         const std::wstring& file_name, const std::wstring& arguments)
    : path_(folder + file_name) {
  if (!CopyFileW(FixturePath(fixture_name).c_str(), path_.c_str(), FALSE)) {
    failure_ = "CopyFileW failed with " + std::to_string(GetLastError());
    return;
  }
  STARTUPINFOW startup = {};
  startup.cb = sizeof(startup);
  PROCESS_INFORMATION info = {};
  std::wstring command_line = L"\"" + path_ + L"\"";
  if (!arguments.empty()) command_line += L" " + arguments;
  // The application name is given so that names without an extension run.
  // Detached: no console, so no console host outlives the copy holding the
  // test runner's output.
  if (!CreateProcessW(path_.c_str(), command_line.data(), nullptr, nullptr, FALSE, DETACHED_PROCESS,
                      nullptr, nullptr, &startup, &info)) {
    failure_ = "CreateProcessW failed with " + std::to_string(GetLastError());
    return;
  }
  CloseHandle(info.hThread);
  process_ = info.hProcess;
  pid_ = info.dwProcessId;
  // A process that has only just started has no main module to name yet.
  wchar_t image[MAX_PATH];
  for (int i = 0; i < 200 && K32GetModuleFileNameExW(process_, nullptr, image, MAX_PATH) == 0;
       ++i) {
    Sleep(10);
  }
}

RunningCopy::~RunningCopy() {
  if (process_ != nullptr) {
    TerminateProcess(process_, 0);
    WaitForSingleObject(process_, 10000);
    CloseHandle(process_);
  }
  DeleteFileW(path_.c_str());
}

std::vector<DWORD> SnapshotPidsOf(const std::wstring& exe_name) {
  std::vector<DWORD> pids;
  HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
  if (snapshot == INVALID_HANDLE_VALUE) return pids;
  PROCESSENTRY32W entry = {};
  entry.dwSize = sizeof(entry);
  for (BOOL more = Process32FirstW(snapshot, &entry); more;
       more = Process32NextW(snapshot, &entry)) {
    if (exe_name == entry.szExeFile) pids.push_back(entry.th32ProcessID);
  }
  CloseHandle(snapshot);
  return pids;
}

void EndProcessesNamed(const std::wstring& exe_name) {
  for (DWORD pid : SnapshotPidsOf(exe_name)) {
    HANDLE process = OpenProcess(PROCESS_TERMINATE | SYNCHRONIZE, FALSE, pid);
    if (process == nullptr) continue;
    TerminateProcess(process, 0);
    WaitForSingleObject(process, 10000);
    CloseHandle(process);
  }
}

TemporaryRegistryKey::TemporaryRegistryKey(HKEY root, REGSAM view_flag, std::wstring sub_key,
                                           const std::vector<Value>& values)
    : saved_(root, sub_key, view_flag), sub_key_(std::move(sub_key)) {
  if (!saved_.saved() || !test_support::DeleteRegistryTree(root, sub_key_, view_flag)) return;
  HKEY key = nullptr;
  if (RegCreateKeyExW(root, sub_key_.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS | view_flag, nullptr,
                      &key, nullptr) != ERROR_SUCCESS) {
    return;
  }
  created_ = true;
  for (const Value& value : values) {
    created_ &= RegSetValueExW(key, value.name, 0, value.type,
                               reinterpret_cast<const BYTE*>(value.text.c_str()),
                               static_cast<DWORD>((value.text.size() + 1) * sizeof(wchar_t))) ==
                ERROR_SUCCESS;
  }
  RegCloseKey(key);
}

std::string TemporaryRegistryKey::error() const {
  if (!saved_.saved()) return "cannot save what is there: " + saved_.error();
  if (!saved_.error().empty()) return saved_.error();
  return created_ ? std::string() : "cannot write the key";
}

}  // namespace inventory_test
