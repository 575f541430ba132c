// Drives a real console host process (the staged Mirovel.V2.exe or any
// program speaking the line protocol) over pipes, optionally as its debugger
// so that its OutputDebugStringW lines can be read, and optionally reading its
// standard error.
#ifndef TESTING_TEST_SUPPORT_CONSOLE_SESSION_H_
#define TESTING_TEST_SUPPORT_CONSOLE_SESSION_H_

#include <windows.h>

#include <nlohmann/json.hpp>

#include <condition_variable>
#include <ostream>
#include <deque>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace test_support {

struct ConsoleOptions {
  // Empty: the staged client, StageDir() + L"Mirovel.V2.exe".
  std::wstring executable;
  // Extra command-line text after the program path (for example
  // L"--taskdeck=connect").
  std::wstring arguments;
  // Run the process as our debuggee and collect its debugger output.
  bool capture_debug_output = false;
  // Read the process's standard error through a pipe and keep its lines;
  // otherwise it writes to ours.
  bool capture_error_output = false;
};

class ConsoleSession {
 public:
  explicit ConsoleSession(const ConsoleOptions& options = ConsoleOptions());
  ~ConsoleSession();  // closes input, waits for the exit, kills on time-out
  ConsoleSession(const ConsoleSession&) = delete;
  ConsoleSession& operator=(const ConsoleSession&) = delete;

  bool started() const { return process_ != nullptr; }
  // Why the process is not there to answer: the step that kept it from
  // starting and its Windows code, or the exit code it ended with; empty
  // while it runs.
  std::string failure() const;
  DWORD process_id() const { return process_id_; }
  HANDLE process() const { return process_; }

  // Writes one protocol line (a line break is added).
  void Send(const std::string& line);

  // The next output line that answers a call (invokes are kept aside), or
  // nullopt after timeout_ms.
  std::optional<nlohmann::json> NextAnswer(DWORD timeout_ms = 30000);

  // Send(line), then NextAnswer().
  std::optional<nlohmann::json> Call(const std::string& line, DWORD timeout_ms = 30000);

  // The next {"channel":..,"invoke":..} line, or nullopt after timeout_ms.
  std::optional<nlohmann::json> NextInvoke(DWORD timeout_ms = 30000);

  // Closes standard input and waits for the process to end; returns its exit
  // code, or nullopt if it did not end within timeout_ms (it is then killed).
  std::optional<DWORD> Finish(DWORD timeout_ms = 30000);

  // Every output line so far, raw, in order (answers and invokes).
  std::vector<std::string> OutputLines();

  // Standard-error lines so far, raw, in order (a last line without its
  // break once the process has closed the stream). Only with
  // capture_error_output.
  std::vector<std::string> ErrorLines();

  // Complete debugger-output lines so far (text split at "\n"), in order.
  // Only with capture_debug_output.
  std::vector<std::wstring> DebugLines();

  // The main window of the process (class FLUTTER_RUNNER_WIN32_WINDOW), or
  // null if none appeared within timeout_ms.
  HWND WaitForMainWindow(DWORD timeout_ms = 30000);

 private:
  void ReadOutput();
  void ReadErrorOutput();
  void RunDebugLoop(const std::wstring& command_line);
  bool Launch(const std::wstring& command_line, DWORD flags);
  std::optional<nlohmann::json> NextOf(bool invoke, DWORD timeout_ms);

  HANDLE process_ = nullptr;
  DWORD process_id_ = 0;
  HANDLE input_write_ = nullptr;
  HANDLE output_read_ = nullptr;
  HANDLE child_input_ = nullptr;
  HANDLE child_output_ = nullptr;
  HANDLE error_read_ = nullptr;
  HANDLE child_error_ = nullptr;

  std::thread reader_;
  std::thread error_reader_;
  std::thread debugger_;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<std::string> all_lines_;
  std::vector<std::string> error_lines_;
  std::deque<nlohmann::json> answers_;
  std::deque<nlohmann::json> invokes_;
  std::wstring debug_text_;
  bool launched_ = false;
  bool launch_done_ = false;
  std::string start_failure_;
  bool output_closed_ = false;
};

}  // namespace test_support

namespace nlohmann {
// GoogleTest would otherwise print a JSON value as a container of JSON
// values, without end.
inline void PrintTo(const json& value, std::ostream* out) { *out << value.dump(); }
}  // namespace nlohmann

#endif  // TESTING_TEST_SUPPORT_CONSOLE_SESSION_H_
