#include "client_processes.h"

#include <tlhelp32.h>
#include <winternl.h>

#include <platform/client_names.h>
#include <win_resources/scoped_handles.h>

#include <cwchar>

namespace taskdeck_test {

namespace {

using win_resources::ScopedHandle;

using platform::kClientWindowClass;

std::wstring ImagePath(DWORD process_id) {
  ScopedHandle process(OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, process_id));
  if (!process) return std::wstring();
  wchar_t path[32768];
  DWORD length = 32768;
  if (!QueryFullProcessImageNameW(process.get(), 0, path, &length)) return std::wstring();
  return std::wstring(path, length);
}

}  // namespace

bool operator==(const RunOutcome& outcome, DWORD exit_code) {
  return outcome.exit_code == exit_code;
}

void PrintTo(const RunOutcome& outcome, std::ostream* out) {
  if (outcome.exit_code) {
    *out << "exit code " << *outcome.exit_code;
  } else {
    *out << outcome.failure;
  }
}

RunOutcome RunToEnd(const std::wstring& executable, const std::wstring& arguments,
                    DWORD timeout_ms) {
  std::wstring command_line = L"\"" + executable + L"\"";
  if (!arguments.empty()) command_line += L" " + arguments;
  STARTUPINFOW startup = {};
  startup.cb = sizeof(startup);
  PROCESS_INFORMATION started = {};
  if (!CreateProcessW(executable.c_str(), &command_line[0], nullptr, nullptr, FALSE, 0, nullptr,
                      nullptr, &startup, &started)) {
    return {std::nullopt,
            "CreateProcessW failed with Windows code " + std::to_string(GetLastError())};
  }
  ScopedHandle process(started.hProcess);
  ScopedHandle thread(started.hThread);
  if (WaitForSingleObject(process.get(), timeout_ms) != WAIT_OBJECT_0) {
    TerminateProcess(process.get(), 1);
    WaitForSingleObject(process.get(), 5000);
    return {std::nullopt, "no end within " + std::to_string(timeout_ms) + " ms (killed)"};
  }
  DWORD exit_code = 0;
  if (!GetExitCodeProcess(process.get(), &exit_code)) {
    return {std::nullopt,
            "GetExitCodeProcess failed with Windows code " + std::to_string(GetLastError())};
  }
  return {exit_code, std::string()};
}

std::vector<DWORD> ClientProcessesAt(const std::wstring& image_path) {
  std::vector<DWORD> processes;
  for (HWND window : ClientWindowsInZOrder()) {
    DWORD process_id = 0;
    GetWindowThreadProcessId(window, &process_id);
    if (process_id != 0 && _wcsicmp(ImagePath(process_id).c_str(), image_path.c_str()) == 0) {
      processes.push_back(process_id);
    }
  }
  return processes;
}

std::vector<DWORD> ProcessesRunningFrom(const std::wstring& image_path) {
  std::vector<DWORD> processes;
  win_resources::ScopedFileHandle snapshot(CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0));
  if (!snapshot) return processes;
  PROCESSENTRY32W entry = {};
  entry.dwSize = sizeof(entry);
  for (BOOL more = Process32FirstW(snapshot.get(), &entry); more;
       more = Process32NextW(snapshot.get(), &entry)) {
    if (_wcsicmp(ImagePath(entry.th32ProcessID).c_str(), image_path.c_str()) == 0) {
      processes.push_back(entry.th32ProcessID);
    }
  }
  return processes;
}

DWORD WaitForClientAt(const std::wstring& image_path, DWORD timeout_ms) {
  const ULONGLONG deadline = GetTickCount64() + timeout_ms;
  for (;;) {
    const std::vector<DWORD> processes = ClientProcessesAt(image_path);
    if (!processes.empty()) return processes.front();
    if (GetTickCount64() >= deadline) return 0;
    Sleep(20);
  }
}

std::wstring ProcessCommandLine(DWORD process_id) {
  // Read from the process's own parameter block, as a debugger would.
  ScopedHandle process(OpenProcess(PROCESS_QUERY_INFORMATION | PROCESS_VM_READ, FALSE, process_id));
  if (!process) return std::wstring();
  using QueryInformation = NTSTATUS(NTAPI*)(HANDLE, PROCESSINFOCLASS, PVOID, ULONG, PULONG);
  auto query = reinterpret_cast<QueryInformation>(
      GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "NtQueryInformationProcess"));
  PROCESS_BASIC_INFORMATION basic = {};
  if (query == nullptr ||
      query(process.get(), ProcessBasicInformation, &basic, sizeof(basic), nullptr) != 0) {
    return std::wstring();
  }
  PEB peb = {};
  RTL_USER_PROCESS_PARAMETERS parameters = {};
  if (!ReadProcessMemory(process.get(), basic.PebBaseAddress, &peb, sizeof(peb), nullptr) ||
      !ReadProcessMemory(process.get(), peb.ProcessParameters, &parameters, sizeof(parameters),
                         nullptr)) {
    return std::wstring();
  }
  std::wstring command_line(parameters.CommandLine.Length / sizeof(wchar_t), L'\0');
  if (!ReadProcessMemory(process.get(), parameters.CommandLine.Buffer, &command_line[0],
                         parameters.CommandLine.Length, nullptr)) {
    return std::wstring();
  }
  return command_line;
}

void KillProcess(DWORD process_id) {
  ScopedHandle process(OpenProcess(PROCESS_TERMINATE | SYNCHRONIZE, FALSE, process_id));
  if (!process) return;
  TerminateProcess(process.get(), 1);
  WaitForSingleObject(process.get(), 5000);
}

std::vector<HWND> ClientWindowsInZOrder() {
  std::vector<HWND> windows;
  HWND window = nullptr;
  while ((window = FindWindowExW(nullptr, window, kClientWindowClass, nullptr)) != nullptr) {
    windows.push_back(window);
  }
  return windows;
}

}  // namespace taskdeck_test
