// jumplist_tool: shows or resets what the stand-in shell has recorded.
//
//   jumplist_tool list          one JSON object per published task on stdout
//   jumplist_tool counts        one JSON object per class (objects created, live
//                               and each kind of misuse), then one for CoTaskMem
//   jumplist_tool faults        what of the counts is a client's fault, one line
//                               each; exit code 1 when there is any
//   jumplist_tool reset-counts  starts the counts again
//   jumplist_tool save FILE     writes the published lists to FILE
//   jumplist_tool restore FILE  makes the published lists those of FILE
//   jumplist_tool clear         forgets published lists, faults and counts
#include <windows.h>
#include <fcntl.h>
#include <io.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include <jumplist_shell/records.h>
#include <platform/text_conversion.h>

namespace {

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
      PrintLine({{"app_id", platform::WideToUtf8(list.app_id)},
                 {"index", i},
                 {"path", platform::WideToUtf8(task.path)},
                 {"arguments", platform::WideToUtf8(task.arguments)},
                 {"icon_path", platform::WideToUtf8(task.icon_path)},
                 {"icon_index", task.icon_index},
                 {"description", platform::WideToUtf8(task.description)},
                 {"title_type", task.title_type},
                 {"title", platform::WideToUtf8(task.title)}});
    }
  }
  return 0;
}

int Counts() {
  for (jumplist_shell::ObjectClass object_class : jumplist_shell::kAllObjectClasses) {
    jumplist_shell::ObjectCounts counts = jumplist_shell::ReadObjectCounts(object_class);
    PrintLine({{"class", platform::WideToUtf8(jumplist_shell::ObjectClassName(object_class))},
               {"created", counts.created},
               {"live", counts.live},
               {"over_released", counts.over_released},
               {"used_after_release", counts.used_after_release},
               {"wrong_apartment", counts.wrong_apartment},
               {"outlived_apartment", counts.outlived_apartment},
               {"used_after_apartment", counts.used_after_apartment},
               {"released_kept", counts.released_kept}});
  }
  jumplist_shell::MemoryCounts memory = jumplist_shell::ReadMemoryCounts();
  PrintLine({{"memory", "CoTaskMem"},
             {"handed_out", memory.handed_out},
             {"handed_out_unfreed", memory.handed_out_unfreed},
             {"taken", memory.taken},
             {"taken_unfreed", memory.taken_unfreed}});
  return 0;
}

int Faults() {
  std::string faults = platform::WideToUtf8(jumplist_shell::DescribeClientFaults());
  if (faults.empty()) return 0;
  faults += '\n';
  std::fwrite(faults.data(), 1, faults.size(), stdout);
  return 1;
}

int Save(const wchar_t* file) {
  std::vector<BYTE> bytes =
      jumplist_shell::SerializeSnapshot(jumplist_shell::SnapshotPublishedLists());
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
  out.close();
  if (!out) {
    std::fputs("jumplist_tool: cannot write the file\n", stderr);
    return 1;
  }
  return 0;
}

int Restore(const wchar_t* file) {
  std::ifstream in(file, std::ios::binary);
  if (!in.is_open()) {
    std::fputs("jumplist_tool: cannot read the file\n", stderr);
    return 1;
  }
  std::vector<BYTE> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  jumplist_shell::PublishedListsSnapshot snapshot;
  if (!jumplist_shell::ParseSnapshot(bytes, &snapshot)) {
    std::fputs("jumplist_tool: the file holds no saved lists\n", stderr);
    return 1;
  }
  return jumplist_shell::RestorePublishedLists(snapshot) == ERROR_SUCCESS ? 0 : 1;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  // JSON lines end in a bare line feed.
  _setmode(_fileno(stdout), _O_BINARY);
  std::wstring command = argc >= 2 ? argv[1] : L"";
  if (argc == 2) {
    if (command == L"list") return List();
    if (command == L"counts") return Counts();
    if (command == L"faults") return Faults();
    if (command == L"reset-counts") {
      jumplist_shell::ResetObjectCounts();
      return 0;
    }
    if (command == L"clear") {
      jumplist_shell::ResetAll();
      return 0;
    }
  } else if (argc == 3) {
    if (command == L"save") return Save(argv[2]);
    if (command == L"restore") return Restore(argv[2]);
  }
  std::fputs(
      "usage: jumplist_tool list | counts | faults | reset-counts | save FILE | restore FILE |"
      " clear\n",
      stderr);
  return 2;
}
