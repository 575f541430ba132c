#include "log_lines.h"

namespace console_host {

std::vector<std::wstring> LogLineAssembler::Add(uint32_t writer, std::wstring_view piece) {
  std::vector<std::wstring> lines;
  if (piece.empty()) return lines;
  std::wstring& unfinished = unfinished_[writer];
  size_t begin = 0;
  size_t end;
  while ((end = piece.find(L'\n', begin)) != std::wstring_view::npos) {
    unfinished.append(piece.substr(begin, end - begin));
    if (!unfinished.empty() && unfinished.back() == L'\r') unfinished.pop_back();
    lines.push_back(std::move(unfinished));
    unfinished.clear();
    begin = end + 1;
  }
  unfinished.append(piece.substr(begin));
  // Keeps no entry for a writer between lines: threads come and go.
  if (unfinished.empty()) unfinished_.erase(writer);
  return lines;
}

std::vector<std::wstring> LogLineAssembler::TakeUnfinished() {
  std::vector<std::wstring> lines;
  for (auto& [writer, text] : unfinished_) lines.push_back(std::move(text));
  unfinished_.clear();
  return lines;
}

}  // namespace console_host
