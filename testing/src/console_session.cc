#include "test_support/console_session.h"

#include <platform/client_names.h>

#include <chrono>
#include <cstdio>
#include <functional>
#include <utility>

#include "test_support/wine_paths.h"

namespace test_support {

namespace {

using platform::kClientWindowClass;

HANDLE InheritableCopy(HANDLE handle) {
  HANDLE copy = nullptr;
  if (handle == nullptr || handle == INVALID_HANDLE_VALUE) return nullptr;
  DuplicateHandle(GetCurrentProcess(), handle, GetCurrentProcess(), &copy, 0, TRUE,
                  DUPLICATE_SAME_ACCESS);
  return copy;
}

void CloseIfOpen(HANDLE* handle) {
  if (*handle != nullptr && *handle != INVALID_HANDLE_VALUE) CloseHandle(*handle);
  *handle = nullptr;
}

std::string WithCode(const char* step, DWORD code) {
  char text[160];
  std::snprintf(text, sizeof(text), "%s failed with Windows code %lu", step, code);
  return text;
}

std::wstring FolderOf(const std::wstring& path) {
  const size_t slash = path.find_last_of(L"\\/");
  return slash == std::wstring::npos ? std::wstring() : path.substr(0, slash);
}

// Reads the pipe until it closes, handing on each line without its "\n"; a
// last line without one is handed on too.
void ReadLines(HANDLE pipe, const std::function<void(std::string)>& deliver) {
  std::string pending;
  char buffer[4096];
  DWORD read = 0;
  while (ReadFile(pipe, buffer, sizeof(buffer), &read, nullptr) && read > 0) {
    pending.append(buffer, read);
    size_t end;
    while ((end = pending.find('\n')) != std::string::npos) {
      deliver(pending.substr(0, end));
      pending.erase(0, end + 1);
    }
  }
  if (!pending.empty()) deliver(pending);
}

}  // namespace

ConsoleSession::ConsoleSession(const ConsoleOptions& options) {
  const std::wstring executable = options.executable.empty()
                                      ? StageDir() + platform::kClientExecutableName
                                      : options.executable;
  std::wstring command_line = L"\"" + executable + L"\"";
  if (!options.arguments.empty()) command_line += L" " + options.arguments;

  SECURITY_ATTRIBUTES inheritable = {sizeof(inheritable), nullptr, TRUE};
  HANDLE input_read = nullptr;
  HANDLE output_write = nullptr;
  if (!CreatePipe(&input_read, &input_write_, &inheritable, 0)) {
    start_failure_ = WithCode("CreatePipe (standard input)", GetLastError());
    return;
  }
  if (!CreatePipe(&output_read_, &output_write, &inheritable, 0)) {
    start_failure_ = WithCode("CreatePipe (standard output)", GetLastError());
    CloseHandle(input_read);
    return;
  }
  // Only the child's ends are inherited.
  SetHandleInformation(input_write_, HANDLE_FLAG_INHERIT, 0);
  SetHandleInformation(output_read_, HANDLE_FLAG_INHERIT, 0);
  child_input_ = input_read;
  child_output_ = output_write;
  if (options.capture_error_output) {
    if (!CreatePipe(&error_read_, &child_error_, &inheritable, 0)) {
      start_failure_ = WithCode("CreatePipe (standard error)", GetLastError());
      CloseIfOpen(&child_input_);
      CloseIfOpen(&child_output_);
      CloseIfOpen(&input_write_);
      CloseIfOpen(&output_read_);
      return;
    }
    SetHandleInformation(error_read_, HANDLE_FLAG_INHERIT, 0);
  }

  if (options.capture_debug_output) {
    // The thread that starts a debuggee must be the one that waits for its
    // debug events.
    debugger_ = std::thread([this, command_line] { RunDebugLoop(command_line); });
    std::unique_lock<std::mutex> lock(mutex_);
    changed_.wait(lock, [this] { return launch_done_; });
  } else {
    launched_ = Launch(command_line, 0);
  }
  CloseIfOpen(&child_input_);
  CloseIfOpen(&child_output_);
  CloseIfOpen(&child_error_);
  if (!launched_) {
    CloseIfOpen(&input_write_);
    CloseIfOpen(&output_read_);
    CloseIfOpen(&error_read_);
    if (debugger_.joinable()) debugger_.join();
    return;
  }
  reader_ = std::thread([this] { ReadOutput(); });
  if (error_read_ != nullptr) error_reader_ = std::thread([this] { ReadErrorOutput(); });
}

bool ConsoleSession::Launch(const std::wstring& command_line, DWORD flags) {
  STARTUPINFOW startup = {};
  startup.cb = sizeof(startup);
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = child_input_;
  startup.hStdOutput = child_output_;
  HANDLE error =
      child_error_ != nullptr ? nullptr : InheritableCopy(GetStdHandle(STD_ERROR_HANDLE));
  startup.hStdError = child_error_ != nullptr ? child_error_ : error;
  PROCESS_INFORMATION info = {};
  std::wstring mutable_line = command_line;
  std::wstring executable = command_line.substr(1, command_line.find(L'"', 1) - 1);
  const std::wstring folder = FolderOf(executable);
  const BOOL created =
      CreateProcessW(nullptr, &mutable_line[0], nullptr, nullptr, TRUE, flags, nullptr,
                     folder.empty() ? nullptr : folder.c_str(), &startup, &info);
  const DWORD start_error = GetLastError();
  if (error != nullptr) CloseHandle(error);
  if (!created) {
    start_failure_ = WithCode("CreateProcessW", start_error);
    return false;
  }
  CloseHandle(info.hThread);
  process_ = info.hProcess;
  process_id_ = info.dwProcessId;
  return true;
}

std::string ConsoleSession::failure() const {
  if (process_ == nullptr) return start_failure_;
  DWORD code = 0;
  if (WaitForSingleObject(process_, 0) != WAIT_OBJECT_0 || !GetExitCodeProcess(process_, &code)) {
    return std::string();
  }
  char text[80];
  std::snprintf(text, sizeof(text), "the process ended with exit code 0x%08lX", code);
  return text;
}

void ConsoleSession::RunDebugLoop(const std::wstring& command_line) {
  const bool launched = Launch(command_line, DEBUG_ONLY_THIS_PROCESS);
  {
    std::lock_guard<std::mutex> lock(mutex_);
    launched_ = launched;
    launch_done_ = true;
  }
  changed_.notify_all();
  if (!launched) return;

  DEBUG_EVENT event;
  while (WaitForDebugEvent(&event, INFINITE)) {
    DWORD status = DBG_CONTINUE;
    switch (event.dwDebugEventCode) {
      case CREATE_PROCESS_DEBUG_EVENT:
        CloseIfOpen(&event.u.CreateProcessInfo.hFile);
        break;
      case LOAD_DLL_DEBUG_EVENT:
        CloseIfOpen(&event.u.LoadDll.hFile);
        break;
      case OUTPUT_DEBUG_STRING_EVENT: {
        const OUTPUT_DEBUG_STRING_INFO& info = event.u.DebugString;
        std::wstring piece;
        SIZE_T read = 0;
        if (info.fUnicode) {
          std::wstring buffer(info.nDebugStringLength, L'\0');
          ReadProcessMemory(process_, info.lpDebugStringData, &buffer[0],
                            buffer.size() * sizeof(wchar_t), &read);
          buffer.resize(read / sizeof(wchar_t));
          piece = buffer.c_str();
        } else {
          // Wine hands wide text on as ANSI: ASCII survives unchanged.
          std::string buffer(info.nDebugStringLength, '\0');
          ReadProcessMemory(process_, info.lpDebugStringData, &buffer[0], buffer.size(), &read);
          buffer.resize(read);
          const std::string text = buffer.c_str();
          const int units = MultiByteToWideChar(CP_ACP, 0, text.data(),
                                                static_cast<int>(text.size()), nullptr, 0);
          piece.resize(static_cast<size_t>(units > 0 ? units : 0));
          if (units > 0) {
            MultiByteToWideChar(CP_ACP, 0, text.data(), static_cast<int>(text.size()), &piece[0],
                                units);
          }
        }
        std::lock_guard<std::mutex> lock(mutex_);
        debug_text_ += piece;
        break;
      }
      case EXCEPTION_DEBUG_EVENT:
        // The initial breakpoint is ours to swallow; everything else goes
        // back to the program as it would without a debugger.
        if (event.u.Exception.ExceptionRecord.ExceptionCode != EXCEPTION_BREAKPOINT) {
          status = DBG_EXCEPTION_NOT_HANDLED;
        }
        break;
      default:
        break;
    }
    const bool exited = event.dwDebugEventCode == EXIT_PROCESS_DEBUG_EVENT;
    ContinueDebugEvent(event.dwProcessId, event.dwThreadId, status);
    if (exited) break;
  }
}

ConsoleSession::~ConsoleSession() {
  if (process_ != nullptr) {
    if (!Finish()) TerminateProcess(process_, 1);
    WaitForSingleObject(process_, 10000);
  }
  CloseIfOpen(&input_write_);
  if (reader_.joinable()) reader_.join();
  if (error_reader_.joinable()) error_reader_.join();
  if (debugger_.joinable()) debugger_.join();
  CloseIfOpen(&output_read_);
  CloseIfOpen(&error_read_);
  CloseIfOpen(&process_);
}

void ConsoleSession::Send(const std::string& line) {
  if (input_write_ == nullptr) return;
  const std::string text = line + "\n";
  DWORD written = 0;
  WriteFile(input_write_, text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
}

void ConsoleSession::ReadOutput() {
  ReadLines(output_read_, [this](std::string line) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    nlohmann::json parsed = nlohmann::json::parse(line, nullptr, /*allow_exceptions=*/false);
    // Anything that is not JSON is kept as text, so that a test sees it.
    if (parsed.is_discarded()) parsed = line;
    std::lock_guard<std::mutex> lock(mutex_);
    all_lines_.push_back(line);
    if (parsed.is_object() && parsed.contains("invoke")) {
      invokes_.push_back(std::move(parsed));
    } else {
      answers_.push_back(std::move(parsed));
    }
    changed_.notify_all();
  });
  std::lock_guard<std::mutex> lock(mutex_);
  output_closed_ = true;
  changed_.notify_all();
}

void ConsoleSession::ReadErrorOutput() {
  ReadLines(error_read_, [this](std::string line) {
    std::lock_guard<std::mutex> lock(mutex_);
    error_lines_.push_back(std::move(line));
  });
}

std::optional<nlohmann::json> ConsoleSession::NextOf(bool invoke, DWORD timeout_ms) {
  // A client that never started answers nothing: no need to wait out the time.
  if (process_ == nullptr) return std::nullopt;
  std::unique_lock<std::mutex> lock(mutex_);
  std::deque<nlohmann::json>& queue = invoke ? invokes_ : answers_;
  changed_.wait_for(lock, std::chrono::milliseconds(timeout_ms),
                    [&] { return !queue.empty() || output_closed_; });
  if (queue.empty()) return std::nullopt;
  nlohmann::json next = std::move(queue.front());
  queue.pop_front();
  return next;
}

std::optional<nlohmann::json> ConsoleSession::NextAnswer(DWORD timeout_ms) {
  return NextOf(false, timeout_ms);
}

std::optional<nlohmann::json> ConsoleSession::NextInvoke(DWORD timeout_ms) {
  return NextOf(true, timeout_ms);
}

std::optional<nlohmann::json> ConsoleSession::Call(const std::string& line, DWORD timeout_ms) {
  Send(line);
  return NextAnswer(timeout_ms);
}

std::optional<DWORD> ConsoleSession::Finish(DWORD timeout_ms) {
  if (process_ == nullptr) return std::nullopt;
  CloseIfOpen(&input_write_);
  if (WaitForSingleObject(process_, timeout_ms) != WAIT_OBJECT_0) {
    TerminateProcess(process_, 1);
    WaitForSingleObject(process_, 10000);
    if (reader_.joinable()) reader_.join();
    if (error_reader_.joinable()) error_reader_.join();
    if (debugger_.joinable()) debugger_.join();
    return std::nullopt;
  }
  if (reader_.joinable()) reader_.join();
  if (error_reader_.joinable()) error_reader_.join();
  if (debugger_.joinable()) debugger_.join();
  DWORD code = 0;
  GetExitCodeProcess(process_, &code);
  return code;
}

std::vector<std::string> ConsoleSession::OutputLines() {
  std::lock_guard<std::mutex> lock(mutex_);
  return all_lines_;
}

std::vector<std::string> ConsoleSession::ErrorLines() {
  std::lock_guard<std::mutex> lock(mutex_);
  return error_lines_;
}

std::vector<std::wstring> ConsoleSession::DebugLines() {
  std::lock_guard<std::mutex> lock(mutex_);
  std::vector<std::wstring> lines;
  size_t begin = 0;
  size_t end;
  while ((end = debug_text_.find(L'\n', begin)) != std::wstring::npos) {
    lines.push_back(debug_text_.substr(begin, end - begin));
    begin = end + 1;
  }
  return lines;
}

HWND ConsoleSession::WaitForMainWindow(DWORD timeout_ms) {
  const ULONGLONG deadline = GetTickCount64() + timeout_ms;
  for (;;) {
    HWND window = nullptr;
    while ((window = FindWindowExW(nullptr, window, kClientWindowClass, nullptr)) != nullptr) {
      DWORD owner = 0;
      GetWindowThreadProcessId(window, &owner);
      if (owner == process_id_) return window;
    }
    if (GetTickCount64() >= deadline) return nullptr;
    Sleep(20);
  }
}

}  // namespace test_support
