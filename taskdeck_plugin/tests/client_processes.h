// Processes that a test starts or finds: programs run to their end, and
// clients (main windows of class FLUTTER_RUNNER_WIN32_WINDOW) that another
// process started.
#ifndef TASKDECK_PLUGIN_TESTS_CLIENT_PROCESSES_H_
#define TASKDECK_PLUGIN_TESTS_CLIENT_PROCESSES_H_

#include <windows.h>

#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace taskdeck_test {

// How a program run to its end ended: its exit code, or nothing and what
// kept it from ending (the step that failed with its Windows code, or the
// time-out). Compares equal to the exit code it ended with.
struct RunOutcome {
  std::optional<DWORD> exit_code;
  std::string failure;
};
bool operator==(const RunOutcome& outcome, DWORD exit_code);
void PrintTo(const RunOutcome& outcome, std::ostream* out);

// Runs "executable" arguments to its end; kills it when it does not end
// within timeout_ms.
RunOutcome RunToEnd(const std::wstring& executable, const std::wstring& arguments,
                    DWORD timeout_ms = 20000);

// Processes with a client main window whose image path equals image_path,
// apart from letter case.
std::vector<DWORD> ClientProcessesAt(const std::wstring& image_path);

// Processes of any kind whose image path equals image_path, apart from letter
// case, windows or not.
std::vector<DWORD> ProcessesRunningFrom(const std::wstring& image_path);

// Waits until a client runs at image_path; returns its process id or 0.
DWORD WaitForClientAt(const std::wstring& image_path, DWORD timeout_ms = 20000);

// The command line another process was started with, or empty.
std::wstring ProcessCommandLine(DWORD process_id);

// Ends a process that a test caused to start, and waits for it.
void KillProcess(DWORD process_id);

// The client main windows in Z order, topmost first.
std::vector<HWND> ClientWindowsInZOrder();

}  // namespace taskdeck_test

#endif  // TASKDECK_PLUGIN_TESTS_CLIENT_PROCESSES_H_
