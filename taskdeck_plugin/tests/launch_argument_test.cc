#include "launch_argument.h"

#include <gtest/gtest.h>

#include <string>

namespace taskdeck {
namespace {

struct CommandLineCase {
  const char* name;
  const wchar_t* command_line;
  std::string action;
};

TEST(LaunchArgumentTest, TakesTheFirstMatchingArgumentOnly) {
  const std::string longest(64, 'a');
  const std::wstring longest_line = L"app.exe --taskdeck=" + std::wstring(64, L'a');
  const std::wstring too_long_line = L"app.exe --taskdeck=" + std::wstring(65, L'a');
  const CommandLineCase cases[] = {
      {"second argument", L"app.exe --taskdeck=connect", "connect"},
      {"after other arguments", L"app.exe --verbose --taskdeck=connect", "connect"},
      {"quoted program path with spaces", L"\"C:\\My App\\app.exe\" --taskdeck=connect", "connect"},
      {"quoted argument", L"app.exe \"--taskdeck=connect\"", "connect"},
      {"first match invalid, second valid", L"app.exe --taskdeck=bad/id --taskdeck=ok", ""},
      {"first of two valid", L"app.exe --taskdeck=one --taskdeck=two", "one"},
      {"prefix in upper case", L"app.exe --TASKDECK=connect", ""},
      {"single dash", L"app.exe -taskdeck=connect", ""},
      {"empty value", L"app.exe --taskdeck=", ""},
      {"prefix without equals sign", L"app.exe --taskdeck", ""},
      {"program path itself", L"--taskdeck=connect", ""},
      {"no arguments", L"app.exe", ""},
      {"64 characters", longest_line.c_str(), longest},
      {"65 characters", too_long_line.c_str(), ""},
      {"non-ASCII value", L"app.exe --taskdeck=caf\u00e9", ""},
      {"space inside quotes", L"app.exe \"--taskdeck=two words\"", ""},
  };
  for (const CommandLineCase& test_case : cases) {
    EXPECT_EQ(LaunchActionFromCommandLine(test_case.command_line), test_case.action)
        << test_case.name;
  }
}

struct BufferCase {
  const char* name;
  std::string action;
  bool null_buffer;
  uint64_t buffer_length;
  uint64_t written;
};

TEST(LaunchArgumentTest, CopiesOnlyIntoABufferWithRoomForTheTerminator) {
  constexpr wchar_t kUntouched = L'#';
  const std::wstring argument = L"--taskdeck=connect";  // 18 characters
  const BufferCase cases[] = {
      {"exact room", "connect", false, 19, 18}, {"ample room", "connect", false, 256, 18},
      {"one short", "connect", false, 18, 0},   {"no room", "connect", false, 0, 0},
      {"null buffer", "connect", true, 256, 0}, {"no action", "", false, 256, 0},
  };
  for (const BufferCase& test_case : cases) {
    std::wstring buffer(300, kUntouched);
    const uint64_t written = CopyLaunchArgument(
        test_case.action, test_case.null_buffer ? nullptr : &buffer[0], test_case.buffer_length);
    EXPECT_EQ(written, test_case.written) << test_case.name;
    const std::wstring expected = test_case.written == 0
                                      ? std::wstring(300, kUntouched)
                                      : argument + L'\0' + std::wstring(300 - 19, kUntouched);
    EXPECT_EQ(buffer, expected) << test_case.name;
  }
}

}  // namespace
}  // namespace taskdeck
