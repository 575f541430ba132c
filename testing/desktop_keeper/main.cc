// Holds the desktop of a Wine prefix for as long as its Wine server runs.
//
// Wine's desktop process (explorer.exe /desktop) quits about a second after
// the last program that uses the desktop has ended, and the next program that
// touches the desktop starts a new one. A test run has such gaps between two
// tests all the time, and a program that makes its window while the old
// desktop shuts down or before the new one is up gets CreateWindowExW failing
// with error 0. One idle user of the desktop, started before the first test
// and ended with the server (wineserver -k), keeps one desktop for the run.
//
//   desktop_keeper.exe         starts the holding copy of itself and returns
//                              once it holds the desktop: exit code 0, or 1
//                              with the step that failed on standard error
//   desktop_keeper.exe --hold  the holding copy (started by the first form)
//
// A second start while a keeper holds the prefix's desktop returns 0 and
// leaves that one in place.
#include <windows.h>

#include <platform/module_path.h>
#include <win_resources/scoped_handles.h>

#include <cstdio>
#include <cwchar>
#include <string>

namespace {

using win_resources::ScopedHandle;

// One keeper a prefix: every process of a prefix shares this session's names.
constexpr wchar_t kHeldName[] = L"Local\\MirovelDesktopKeeperHolds";
constexpr wchar_t kHoldArgument[] = L"--hold";
constexpr DWORD kReadyTimeoutMs = 60 * 1000;

int Fail(const char* what, DWORD code) {
  std::fprintf(stderr, "desktop_keeper: %s (Windows code %lu)\n", what, code);
  return 1;
}

// The holder has no standard error: it ends with the Windows code of the step
// that failed as its exit code.
int HolderFailure() {
  const DWORD code = GetLastError();
  return code != 0 ? static_cast<int>(code) : static_cast<int>(ERROR_GEN_FAILURE);
}

std::wstring ReadyEventName(DWORD starter_id) {
  return L"Local\\MirovelDesktopKeeperReady-" + std::to_wstring(starter_id);
}

// The holding copy: takes the keeper's name, connects to the desktop (which
// starts the desktop process when there is none and waits for its window),
// tells the starter, and sleeps until the server ends it.
int Hold(const wchar_t* ready_name) {
  ScopedHandle ready(OpenEventW(EVENT_MODIFY_STATE, FALSE, ready_name));
  if (!ready) return HolderFailure();
  ScopedHandle held(CreateMutexW(nullptr, FALSE, kHeldName));
  if (!held) return HolderFailure();
  const bool another_holds = GetLastError() == ERROR_ALREADY_EXISTS;
  if (GetDesktopWindow() == nullptr) return HolderFailure();
  SetEvent(ready.get());
  if (another_holds) return 0;
  for (;;) Sleep(INFINITE);
}

int StartHolder() {
  const std::wstring ready_name = ReadyEventName(GetCurrentProcessId());
  ScopedHandle ready(CreateEventW(nullptr, TRUE, FALSE, ready_name.c_str()));
  if (!ready) return Fail("CreateEventW failed", GetLastError());

  const std::wstring self = platform::GetModulePath();
  if (self.empty()) return Fail("GetModuleFileNameW failed", GetLastError());
  std::wstring command_line = L"\"" + self + L"\" " + kHoldArgument + L" " + ready_name;
  // The holder inherits no handle: nothing of ours (a pipe of the caller's)
  // stays open for as long as it lives.
  STARTUPINFOW startup = {};
  startup.cb = sizeof(startup);
  PROCESS_INFORMATION started = {};
  if (!CreateProcessW(self.c_str(), &command_line[0], nullptr, nullptr, FALSE, DETACHED_PROCESS,
                      nullptr, nullptr, &startup, &started)) {
    return Fail("CreateProcessW of the holder failed", GetLastError());
  }
  ScopedHandle process(started.hProcess);
  ScopedHandle thread(started.hThread);

  const HANDLE waited[] = {ready.get(), process.get()};
  switch (WaitForMultipleObjects(2, waited, FALSE, kReadyTimeoutMs)) {
    case WAIT_OBJECT_0:
      return 0;
    case WAIT_OBJECT_0 + 1: {
      DWORD exit_code = 0;
      GetExitCodeProcess(process.get(), &exit_code);
      return Fail("the holder ended before it held the desktop", exit_code);
    }
    case WAIT_TIMEOUT:
      return Fail("the holder did not hold the desktop within a minute", WAIT_TIMEOUT);
    default:
      return Fail("WaitForMultipleObjects failed", GetLastError());
  }
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  if (argc == 3 && std::wcscmp(argv[1], kHoldArgument) == 0) return Hold(argv[2]);
  if (argc == 1) return StartHolder();
  std::fprintf(stderr, "usage: desktop_keeper.exe\n");
  return 2;
}
