#include "debug_output_echo.h"

#include <platform/text_conversion.h>

#include <climits>
#include <cstring>
#include <cwchar>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "log_lines.h"

#ifndef DBG_PRINTEXCEPTION_WIDE_C
#define DBG_PRINTEXCEPTION_WIDE_C ((DWORD)0x4001000AL)
#endif

namespace console_host {
namespace {

struct EchoState {
  std::mutex mutex;
  bool active = false;
  HANDLE out = nullptr;
  PVOID handler = nullptr;
  LogLineAssembler lines;
  // By thread: the ANSI copy that its last wide exception named, which may
  // be raised next as the same text.
  std::map<DWORD, ULONG_PTR> ansi_copies;
};

// Never destroyed: a handler still running on another thread when the echo
// stops, or when the process ends, must find it.
EchoState& Echo() {
  static EchoState* echo = new EchoState;
  return *echo;
}

std::wstring FromAnsiCodePage(const char* text, size_t length) {
  if (length == 0 || length > INT_MAX) return std::wstring();
  const int size = static_cast<int>(length);
  const int units = MultiByteToWideChar(CP_ACP, 0, text, size, nullptr, 0);
  if (units <= 0) return std::wstring();
  std::wstring wide(static_cast<size_t>(units), L'\0');
  MultiByteToWideChar(CP_ACP, 0, text, size, &wide[0], units);
  return wide;
}

// The exception's text: its first parameter counts the characters with the
// terminating NUL, its second points at them.
std::wstring PieceOf(const EXCEPTION_RECORD& record) {
  const size_t length = static_cast<size_t>(record.ExceptionInformation[0]);
  if (record.ExceptionCode == DBG_PRINTEXCEPTION_WIDE_C) {
    const auto* text = reinterpret_cast<const wchar_t*>(record.ExceptionInformation[1]);
    return std::wstring(text, wcsnlen(text, length));
  }
  const auto* text = reinterpret_cast<const char*>(record.ExceptionInformation[1]);
  return FromAnsiCodePage(text, strnlen(text, length));
}

void WriteLines(HANDLE out, const std::vector<std::wstring>& lines) {
  if (lines.empty() || out == nullptr || out == INVALID_HANDLE_VALUE) return;
  std::string text;
  for (const std::wstring& line : lines) {
    text += kLogLineMark;
    text += platform::WideToUtf8(line);
    text += '\n';
  }
  DWORD written = 0;
  WriteFile(out, text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
}

void Take(EchoState& echo, const EXCEPTION_RECORD& record) {
  const DWORD thread = GetCurrentThreadId();
  std::lock_guard<std::mutex> lock(echo.mutex);
  if (!echo.active) return;
  const auto copy = echo.ansi_copies.find(thread);
  bool repeated = false;
  if (copy != echo.ansi_copies.end()) {
    repeated = record.ExceptionCode == DBG_PRINTEXCEPTION_C &&
               record.ExceptionInformation[1] == copy->second;
    echo.ansi_copies.erase(copy);
  }
  if (repeated) return;
  if (record.ExceptionCode == DBG_PRINTEXCEPTION_WIDE_C && record.NumberParameters >= 4) {
    echo.ansi_copies[thread] = record.ExceptionInformation[3];
  }
  WriteLines(echo.out, echo.lines.Add(thread, PieceOf(record)));
}

LONG CALLBACK OnException(EXCEPTION_POINTERS* pointers) {
  const EXCEPTION_RECORD* record = pointers->ExceptionRecord;
  const bool print = record->ExceptionCode == DBG_PRINTEXCEPTION_C ||
                     record->ExceptionCode == DBG_PRINTEXCEPTION_WIDE_C;
  if (print && record->NumberParameters >= 2 && record->ExceptionInformation[1] != 0) {
    try {
      Take(Echo(), *record);
    } catch (...) {
      // Loses this piece rather than the process: the writer goes on.
    }
  }
  return EXCEPTION_CONTINUE_SEARCH;
}

}  // namespace

bool StartDebugOutputEcho(HANDLE out) {
  EchoState& echo = Echo();
  {
    std::lock_guard<std::mutex> lock(echo.mutex);
    if (echo.active) return false;
    echo.active = true;
    echo.out = out;
  }
  // First in the chain, so that no other handler ends the exception unseen.
  echo.handler = AddVectoredExceptionHandler(1, OnException);
  if (echo.handler != nullptr) return true;
  std::lock_guard<std::mutex> lock(echo.mutex);
  echo.active = false;
  return false;
}

void StopDebugOutputEcho() {
  EchoState& echo = Echo();
  if (echo.handler == nullptr) return;
  RemoveVectoredExceptionHandler(echo.handler);
  echo.handler = nullptr;
  std::lock_guard<std::mutex> lock(echo.mutex);
  WriteLines(echo.out, echo.lines.TakeUnfinished());
  echo.ansi_copies.clear();
  echo.active = false;
  echo.out = nullptr;
}

}  // namespace console_host
