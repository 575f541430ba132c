// Joins debugger-output pieces into lines. A writer may send one line in
// several pieces (the plug-ins send the text, then "\n" in a second call) or
// several lines in one piece; each writer (a thread) keeps its own unfinished
// line, so that pieces of another thread falling between do not split it.
#ifndef STAND_INS_CONSOLE_HOST_LOG_LINES_H_
#define STAND_INS_CONSOLE_HOST_LOG_LINES_H_

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace console_host {

class LogLineAssembler {
 public:
  // Adds one piece of the writer's text; returns the lines it completes, in
  // order, without their break ("\n", or "\r\n").
  std::vector<std::wstring> Add(uint32_t writer, std::wstring_view piece);

  // Takes every writer's unfinished line, by writer, and keeps none.
  std::vector<std::wstring> TakeUnfinished();

 private:
  std::map<uint32_t, std::wstring> unfinished_;
};

}  // namespace console_host

#endif  // STAND_INS_CONSOLE_HOST_LOG_LINES_H_
