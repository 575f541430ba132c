// The plug-ins' diagnostic lines on the console host's standard error: each
// line once, marked "log: ", beside answers that stay alone on standard
// output; a debugger attached to the client still reads them as before.
#include <windows.h>

#include <gtest/gtest.h>
#include <platform/text_conversion.h>
#include <test_support/console_session.h>

#include <algorithm>
#include <string>
#include <thread>
#include <vector>

#include "../debug_output_echo.h"

#ifndef DBG_PRINTEXCEPTION_WIDE_C
#define DBG_PRINTEXCEPTION_WIDE_C ((DWORD)0x4001000AL)
#endif

namespace {

using nlohmann::json;

// Fails on its mode, after the client has logged the mode, the application
// (named in and out of the ANSI code page) and what it undid.
constexpr char kFailingEnable[] =
    "mvutils killSwitchEnable {\"mode\":\"PerAppProxyMode.bogus\","
    "\"apps\":[\"caf\xC3\xA9\xE4\xB8\xAD.exe\"]}";

const json kFailedAnswer = {{"channel", "mvutils"},
                            {"method", "killSwitchEnable"},
                            {"error",
                             {{"code", "KILL_SWITCH_ENABLE"},
                              {"message", "Cant enable Kill Switch"},
                              {"details", nullptr}}}};

struct ClientRun {
  std::vector<std::string> output;
  std::vector<std::string> errors;
  std::vector<std::wstring> debug;
};

ClientRun RunFailingEnable(bool debugged, const std::wstring& arguments) {
  test_support::ConsoleOptions options;
  options.capture_error_output = true;
  options.capture_debug_output = debugged;
  options.arguments = arguments;
  test_support::ConsoleSession client(options);
  ClientRun run;
  EXPECT_TRUE(client.started()) << client.failure();
  if (!client.started()) return run;
  EXPECT_EQ(client.Call(kFailingEnable), kFailedAnswer);
  EXPECT_EQ(client.Finish(), DWORD{0});
  run.output = client.OutputLines();
  run.errors = client.ErrorLines();
  run.debug = client.DebugLines();
  return run;
}

std::vector<std::string> LogLines(const std::vector<std::string>& errors) {
  std::vector<std::string> lines;
  for (const std::string& line : errors) {
    if (line.rfind(console_host::kLogLineMark, 0) == 0) lines.push_back(line);
  }
  return lines;
}

// A failing enable removes every filter of ours; the prefix's tests leave
// none, and the first run makes sure of it for the two that are compared.
TEST(ConsoleLog, DiagnosticLinesReachStandardErrorOnceUnlessTurnedOff) {
  const ClientRun quiet = RunFailingEnable(/*debugged=*/false, L"--no-log");
  EXPECT_EQ(LogLines(quiet.errors), std::vector<std::string>()) << "--no-log";

  const ClientRun debugged = RunFailingEnable(/*debugged=*/true, L"");
  EXPECT_EQ(LogLines(debugged.errors), std::vector<std::string>())
      << "an attached debugger takes the lines";
  ASSERT_FALSE(debugged.debug.empty());

  const ClientRun shown = RunFailingEnable(/*debugged=*/false, L"");
  ASSERT_EQ(shown.output.size(), 1u) << "standard output carries the answer alone";
  EXPECT_EQ(json::parse(shown.output[0], nullptr, /*allow_exceptions=*/false), kFailedAnswer);
  std::vector<std::string> expected;
  for (const std::wstring& line : debugged.debug) {
    expected.push_back(console_host::kLogLineMark + platform::WideToUtf8(line));
  }
  EXPECT_EQ(LogLines(shown.errors), expected) << "the debugger's lines, each once, in order";
  for (const char* line :
       {"log: PerAppProxyMode.bogus", "log: C++: Failed to enable Kill Switch."}) {
    EXPECT_NE(std::find(shown.errors.begin(), shown.errors.end(), line), shown.errors.end())
        << line;
  }
  for (const std::string& line : shown.errors) {
    EXPECT_EQ(line.find("\"channel\""), std::string::npos)
        << "an answer on standard error: " << line;
  }
}

// How a system may raise one write: Wine 8 raises the ANSI exception alone;
// Windows raises the wide one, and raises its ANSI copy after it where no
// debugger took the wide one.
enum class Raised { kOutputDebugStringW, kOutputDebugStringA, kWideAlone, kWideThenAnsiCopy };

struct Write {
  Raised raised;
  std::wstring text;
  bool other_thread = false;
};

struct EchoCase {
  const char* name;
  std::vector<Write> writes;
  std::string shown;
};

// Ends a raised print exception as OutputDebugString's own handler does
// where no debugger took it; last in the chain, after the echo's.
thread_local bool raising = false;
LONG CALLBACK EndRaisedPrint(EXCEPTION_POINTERS* pointers) {
  const DWORD code = pointers->ExceptionRecord->ExceptionCode;
  const bool print = code == DBG_PRINTEXCEPTION_C || code == DBG_PRINTEXCEPTION_WIDE_C;
  return raising && print ? EXCEPTION_CONTINUE_EXECUTION : EXCEPTION_CONTINUE_SEARCH;
}

void RaiseAsWindows(const std::wstring& text, bool then_ansi_copy) {
  const int size = WideCharToMultiByte(CP_ACP, 0, text.c_str(), -1, nullptr, 0, nullptr, nullptr);
  std::string ansi(static_cast<size_t>(size), '\0');
  WideCharToMultiByte(CP_ACP, 0, text.c_str(), -1, &ansi[0], size, nullptr, nullptr);
  const ULONG_PTR wide[4] = {text.size() + 1, reinterpret_cast<ULONG_PTR>(text.c_str()),
                             ansi.size(), reinterpret_cast<ULONG_PTR>(ansi.c_str())};
  const ULONG_PTR copy[2] = {ansi.size(), reinterpret_cast<ULONG_PTR>(ansi.c_str())};
  raising = true;
  RaiseException(DBG_PRINTEXCEPTION_WIDE_C, 0, 4, wide);
  if (then_ansi_copy) RaiseException(DBG_PRINTEXCEPTION_C, 0, 2, copy);
  raising = false;
}

void Perform(const Write& write) {
  switch (write.raised) {
    case Raised::kOutputDebugStringW:
      OutputDebugStringW(write.text.c_str());
      break;
    case Raised::kOutputDebugStringA:
      OutputDebugStringA(platform::WideToUtf8(write.text).c_str());  // ASCII only
      break;
    case Raised::kWideAlone:
      RaiseAsWindows(write.text, /*then_ansi_copy=*/false);
      break;
    case Raised::kWideThenAnsiCopy:
      RaiseAsWindows(write.text, /*then_ansi_copy=*/true);
      break;
  }
}

std::string ReadAll(HANDLE pipe) {
  std::string text;
  char buffer[4096];
  DWORD read = 0;
  while (ReadFile(pipe, buffer, sizeof(buffer), &read, nullptr) && read > 0) {
    text.append(buffer, read);
  }
  return text;
}

TEST(DebugOutputEcho, ShowsEachLineOnceWhateverPiecesItArrivesIn) {
  using R = Raised;
  const EchoCase kCases[] = {
      {"a line, then its break in a second write",
       {{R::kOutputDebugStringW, L"C++: Rule added Mirovel V2 Allow Self"},
        {R::kOutputDebugStringW, L"\n"}},
       "log: C++: Rule added Mirovel V2 Allow Self\n"},
      {"several lines in one write, one of them empty",
       {{R::kOutputDebugStringW, L"one\n\ntwo\n"}},
       "log: one\nlog: \nlog: two\n"},
      {"a line in three pieces, ending in CR LF",
       {{R::kOutputDebugStringA, L"th"},
        {R::kOutputDebugStringW, L"re"},
        {R::kOutputDebugStringA, L"e\r\n"}},
       "log: three\n"},
      {"another thread's line between a line and its break",
       {{R::kOutputDebugStringW, L"mine"},
        {R::kOutputDebugStringW, L"theirs\n", /*other_thread=*/true},
        {R::kOutputDebugStringW, L"\n"}},
       "log: theirs\nlog: mine\n"},
      {"an unfinished line when the echo stops",
       {{R::kOutputDebugStringW, L"done\nhalf"}},
       "log: done\nlog: half\n"},
      {"the wide exception and its ANSI copy",
       {{R::kWideThenAnsiCopy, L"caf\u00e9 \u4e2d\n"}},
       "log: caf\xC3\xA9 \xE4\xB8\xAD\n"},
      {"the wide exception alone, then an ANSI write",
       {{R::kWideAlone, L"wide\n"}, {R::kOutputDebugStringA, L"ansi\n"}},
       "log: wide\nlog: ansi\n"},
  };
  PVOID ender = AddVectoredExceptionHandler(0, EndRaisedPrint);
  ASSERT_NE(ender, nullptr);
  for (const EchoCase& test_case : kCases) {
    SCOPED_TRACE(test_case.name);
    HANDLE read = nullptr;
    HANDLE write = nullptr;
    ASSERT_TRUE(CreatePipe(&read, &write, nullptr, 0));
    ASSERT_TRUE(console_host::StartDebugOutputEcho(write));
    for (const Write& piece : test_case.writes) {
      if (piece.other_thread) {
        std::thread([&piece] { Perform(piece); }).join();
      } else {
        Perform(piece);
      }
    }
    console_host::StopDebugOutputEcho();
    CloseHandle(write);
    EXPECT_EQ(ReadAll(read), test_case.shown);
    CloseHandle(read);
  }
  RemoveVectoredExceptionHandler(ender);
}

}  // namespace
