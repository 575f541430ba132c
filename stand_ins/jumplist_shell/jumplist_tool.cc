// jumplist_tool: shows or resets what the stand-in shell has recorded.
//
//   jumplist_tool list     one JSON object per published task on stdout
//   jumplist_tool counts   one JSON object per class: created, live objects
//   jumplist_tool clear    forgets published lists, faults and counts
#include <windows.h>
#include <fcntl.h>
#include <io.h>

#include <cstdio>
#include <string>

#include <nlohmann/json.hpp>

#include <jumplist_shell/records.h>

namespace {

std::string ToUtf8(const std::wstring& text) {
  if (text.empty()) return std::string();
  int size = WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0,
                                 nullptr, nullptr);
  std::string utf8(size > 0 ? size : 0, '\0');
  WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), utf8.data(), size,
                      nullptr, nullptr);
  return utf8;
}

void PrintLine(const nlohmann::json& line) {
  // Replacement characters for unpaired surrogates rather than an exception.
  std::string text = line.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
  text += '\n';
  std::fwrite(text.data(), 1, text.size(), stdout);
}

int List() {
  for (const jumplist_shell::PublishedList& list : jumplist_shell::ReadPublishedLists()) {
    for (size_t i = 0; i < list.tasks.size(); ++i) {
      const jumplist_shell::PublishedTask& task = list.tasks[i];
      PrintLine({{"app_id", ToUtf8(list.app_id)},
                 {"index", i},
                 {"path", ToUtf8(task.path)},
                 {"arguments", ToUtf8(task.arguments)},
                 {"icon_path", ToUtf8(task.icon_path)},
                 {"icon_index", task.icon_index},
                 {"description", ToUtf8(task.description)},
                 {"title_type", task.title_type},
                 {"title", ToUtf8(task.title)}});
    }
  }
  return 0;
}

int Counts() {
  for (jumplist_shell::ObjectClass object_class : jumplist_shell::kAllObjectClasses) {
    jumplist_shell::ObjectCounts counts = jumplist_shell::ReadObjectCounts(object_class);
    PrintLine({{"class", ToUtf8(jumplist_shell::ObjectClassName(object_class))},
               {"created", counts.created},
               {"live", counts.live},
               {"over_released", counts.over_released}});
  }
  return 0;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  // JSON lines end in a bare line feed.
  _setmode(_fileno(stdout), _O_BINARY);
  std::wstring command = argc == 2 ? argv[1] : L"";
  if (command == L"list") return List();
  if (command == L"counts") return Counts();
  if (command == L"clear") {
    jumplist_shell::ResetAll();
    return 0;
  }
  std::fputs("usage: jumplist_tool list | counts | clear\n", stderr);
  return 2;
}
