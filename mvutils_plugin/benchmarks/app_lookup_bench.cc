// What naming applications by bare executable name costs an enable, through
// the staged client: each mode with bare names beside the same count given
// as paths (the baseline, which needs no lookup and ends with the same
// filters: the running programs' own paths, or for names nothing knows paths
// of no file, whose identifiers the engine refuses as it gets none for the
// names), on a prefix with 500 Uninstall entries. Beside the times, the
// engine's application-identifier calls and the lookups the client logged,
// counted from its diagnostic lines: the counts show that each application is
// looked up once per enable. For three cases the extra time of the bare names
// stands beside the floor, a plain loop in this process, in the same rounds,
// doing only the system work that no lookup of those names can avoid.
#include <windows.h>
#include <psapi.h>
#include <tlhelp32.h>

#include <test_support/console_session.h>
#include <test_support/wine_paths.h>
#include <wfp_stand_in.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <iterator>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace {

constexpr int kUninstallEntries = 500;
constexpr int kRounds = 9;  // timed enables per case, each round beside the baseline
constexpr DWORD kCallTimeoutMs = 900000;
constexpr wchar_t kUninstallKey[] = L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall";
constexpr wchar_t kFixture[] = L"inventory_fixture_plain.exe";
constexpr DWORD kLargestValueBytes = 4096;  // more than any value the bench writes
// From this many names on, one listing of a folder answers them more cheaply
// than an attribute query for each.
constexpr size_t kNamesWorthAListing = 4;

// The places the resolver reads, in its order.
const struct {
  HKEY root;
  REGSAM view_flag;
} kRegistryViews[] = {
    {HKEY_LOCAL_MACHINE, KEY_WOW64_64KEY},
    {HKEY_LOCAL_MACHINE, KEY_WOW64_32KEY},
    {HKEY_CURRENT_USER, KEY_WOW64_64KEY},
};

double Seconds() {
  static const LARGE_INTEGER frequency = [] {
    LARGE_INTEGER f;
    QueryPerformanceFrequency(&f);
    return f;
  }();
  LARGE_INTEGER now;
  QueryPerformanceCounter(&now);
  return static_cast<double>(now.QuadPart) / static_cast<double>(frequency.QuadPart);
}

std::string Utf8(const std::wstring& text) {
  const int bytes = WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()),
                                        nullptr, 0, nullptr, nullptr);
  std::string out(static_cast<size_t>(bytes > 0 ? bytes : 0), '\0');
  if (bytes > 0) {
    WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), &out[0], bytes,
                        nullptr, nullptr);
  }
  return out;
}

std::wstring Numbered(const wchar_t* stem, int i) {
  wchar_t number[8];
  std::swprintf(number, 8, L"%03d", i);
  return stem + std::wstring(number);
}

// Installed programs as a machine has them: a display name, an icon inside
// the install folder, and the folder itself, which exists; or, without
// folders, as a machine keeps the entries of programs whose files are gone.
class UninstallEntries {
 public:
  UninstallEntries(const std::wstring& folder, int count, bool with_folders) {
    for (int i = 0; i < count; ++i) {
      const std::wstring location = folder + Numbered(L"Program ", i);
      if (with_folders) CreateDirectoryW(location.c_str(), nullptr);
      const std::wstring icon = L"\"" + location + L"\\program.exe\",0";
      const std::wstring name = Numbered(L"Bench Program ", i);
      keys_.push_back(std::wstring(kUninstallKey) + L"\\" + Numbered(L"MvLookupBench ", i));
      HKEY key = nullptr;
      if (RegCreateKeyExW(HKEY_LOCAL_MACHINE, keys_.back().c_str(), 0, nullptr, 0,
                          KEY_ALL_ACCESS | KEY_WOW64_64KEY, nullptr, &key,
                          nullptr) != ERROR_SUCCESS) {
        continue;
      }
      const struct {
        const wchar_t* name;
        const std::wstring& text;
      } values[] = {{L"DisplayName", name}, {L"DisplayIcon", icon}, {L"InstallLocation", location}};
      for (const auto& value : values) {
        RegSetValueExW(key, value.name, 0, REG_SZ,
                       reinterpret_cast<const BYTE*>(value.text.c_str()),
                       static_cast<DWORD>((value.text.size() + 1) * sizeof(wchar_t)));
      }
      RegCloseKey(key);
    }
  }
  ~UninstallEntries() {
    for (const std::wstring& key : keys_) {
      RegDeleteKeyExW(HKEY_LOCAL_MACHINE, key.c_str(), KEY_WOW64_64KEY, 0);
    }
  }
  UninstallEntries(const UninstallEntries&) = delete;
  UninstallEntries& operator=(const UninstallEntries&) = delete;

 private:
  std::vector<std::wstring> keys_;
};

// Copies of the fixture program running under the given paths.
class RunningPrograms {
 public:
  explicit RunningPrograms(const std::vector<std::wstring>& paths) {
    const std::wstring fixture = test_support::ExecutableDir() + kFixture;
    for (const std::wstring& path : paths) {
      if (!CopyFileW(fixture.c_str(), path.c_str(), FALSE)) {
        NoteFailure("CopyFileW", path);
        continue;
      }
      STARTUPINFOW startup = {};
      startup.cb = sizeof(startup);
      PROCESS_INFORMATION info = {};
      std::wstring command_line = L"\"" + path + L"\"";
      if (CreateProcessW(path.c_str(), &command_line[0], nullptr, nullptr, FALSE, DETACHED_PROCESS,
                         nullptr, nullptr, &startup, &info)) {
        CloseHandle(info.hThread);
        processes_.push_back(info.hProcess);
      } else {
        NoteFailure("CreateProcessW", path);
      }
    }
    Sleep(2000);  // until every copy has its main module
  }
  ~RunningPrograms() {
    for (HANDLE process : processes_) {
      TerminateProcess(process, 0);
      WaitForSingleObject(process, 10000);
      CloseHandle(process);
    }
  }
  RunningPrograms(const RunningPrograms&) = delete;
  RunningPrograms& operator=(const RunningPrograms&) = delete;

  size_t count() const { return processes_.size(); }
  // The first step that failed, with its path and Windows code; empty when
  // every copy started.
  const std::string& failure() const { return failure_; }

 private:
  void NoteFailure(const char* step, const std::wstring& path) {
    const DWORD error = GetLastError();
    if (failure_.empty())
      failure_ = step + (" " + Utf8(path)) + " failed: " + std::to_string(error);
  }

  std::vector<HANDLE> processes_;
  std::string failure_;
};

std::string EnableLine(const wchar_t* mode, const std::vector<std::wstring>& apps) {
  nlohmann::json arguments = {{"mode", Utf8(mode)}, {"siteIps", nlohmann::json::array()}};
  arguments["apps"] = nlohmann::json::array();
  for (const std::wstring& app : apps) arguments["apps"].push_back(Utf8(app));
  return "mvutils killSwitchEnable " + arguments.dump();
}

uint64_t AppIdCalls() {
  WfpStandInAccounting accounting{};
  WfpStandInGetAccounting(&accounting);
  return accounting.calls[kWfpGetAppIdFromFileName];
}

bool Succeeded(const std::optional<nlohmann::json>& answer) {
  return answer && answer->is_object() && answer->contains("success");
}

// Seconds of one enable, timed from the request to the answer. The policy
// before it is the same each time: none of ours.
double TimedEnable(test_support::ConsoleSession& client, const std::string& line, bool* ok) {
  client.Call("mvutils killSwitchDisable", kCallTimeoutMs);
  const double start = Seconds();
  const bool succeeded = Succeeded(client.Call(line, kCallTimeoutMs));
  const double seconds = Seconds() - start;
  *ok = *ok && succeeded;
  return seconds;
}

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

struct Counts {
  uint64_t app_ids = 0;  // engine calls, the two self permits included
  long lookups = 0;      // "Resolved app" and "Failed to resolve path" lines
};

// One enable as the tests see it: the client under our debugger.
Counts CountedEnable(const std::string& line) {
  test_support::ConsoleOptions options;
  options.capture_debug_output = true;
  test_support::ConsoleSession client(options);
  client.Call("mvutils killSwitchDisable", kCallTimeoutMs);
  const uint64_t before = AppIdCalls();
  client.Call(line, kCallTimeoutMs);
  Counts counts;
  counts.app_ids = AppIdCalls() - before;
  client.Call("mvutils killSwitchDisable", kCallTimeoutMs);
  client.Finish(kCallTimeoutMs);
  for (const std::wstring& text : client.DebugLines()) {
    if (text.rfind(L"C++: Resolved app ", 0) == 0 ||
        text.rfind(L"C++: Failed to resolve path for app: ", 0) == 0) {
      ++counts.lookups;
    }
  }
  return counts;
}

// What the floor of one lookup of bare names spends, by part, in seconds.
struct FloorParts {
  double snapshot = 0;  // the process snapshot, taken and walked whole
  double modules = 0;   // the module-path reads of the matched processes
  double values = 0;    // the Uninstall entries enumerated and their values read
  double folders = 0;   // the install folders asked for the names left
  double total() const { return snapshot + modules + values + folders; }
};

std::wstring AsciiLower(std::wstring text) {
  for (wchar_t& unit : text) {
    if (unit >= L'A' && unit <= L'Z') unit = static_cast<wchar_t>(unit - L'A' + L'a');
  }
  return text;
}

// Reads one string value of parent's sub-key, with the key opened for that
// read alone and closed after it; empty when there is none.
std::wstring ReadValueAlone(HKEY parent, const wchar_t* sub_key, const wchar_t* value,
                            REGSAM view_flag) {
  HKEY key = nullptr;
  if (RegOpenKeyExW(parent, sub_key, 0, KEY_READ | view_flag, &key) != ERROR_SUCCESS) return {};
  wchar_t data[kLargestValueBytes / sizeof(wchar_t) + 1] = {};
  DWORD type = 0;
  DWORD bytes = kLargestValueBytes;
  const LSTATUS status =
      RegQueryValueExW(key, value, nullptr, &type, reinterpret_cast<BYTE*>(data), &bytes);
  RegCloseKey(key);
  return status == ERROR_SUCCESS && type == REG_SZ ? std::wstring(data) : std::wstring();
}

// Asks whether folder holds any of names, the cheaper way: one listing for
// many names, one attribute query per name for a few.
void AskFolder(std::wstring folder, const std::vector<std::wstring>& names) {
  if (!folder.empty() && folder.back() == L'\\') folder.pop_back();
  if (names.size() < kNamesWorthAListing) {
    for (const std::wstring& name : names) GetFileAttributesW((folder + L"\\" + name).c_str());
    return;
  }
  WIN32_FIND_DATAW found;
  HANDLE search = FindFirstFileW((folder + L"\\*").c_str(), &found);
  if (search == INVALID_HANDLE_VALUE) return;
  while (FindNextFileW(search, &found)) {
  }
  FindClose(search);
}

// Enumerates the Uninstall entries of every view once and does what the
// resolver must do for an entry that names none of names: read its
// DisplayIcon and InstallLocation, and ask its install folder for the names.
void PassOverUninstall(const std::vector<std::wstring>& names, FloorParts& parts) {
  const double start = Seconds();
  double folders = 0;
  for (const auto& view : kRegistryViews) {
    HKEY uninstall = nullptr;
    if (RegOpenKeyExW(view.root, kUninstallKey, 0, KEY_READ | view.view_flag, &uninstall) !=
        ERROR_SUCCESS) {
      continue;
    }
    for (DWORD index = 0;; ++index) {
      wchar_t name[256];
      DWORD units = 256;
      if (RegEnumKeyExW(uninstall, index, name, &units, nullptr, nullptr, nullptr, nullptr) !=
          ERROR_SUCCESS) {
        break;
      }
      ReadValueAlone(uninstall, name, L"DisplayIcon", view.view_flag);
      const std::wstring folder =
          ReadValueAlone(uninstall, name, L"InstallLocation", view.view_flag);
      if (folder.empty()) continue;
      const double asked = Seconds();
      AskFolder(folder, names);
      folders += Seconds() - asked;
    }
    RegCloseKey(uninstall);
  }
  parts.values = Seconds() - start - folders;
  parts.folders = folders;
}

// Does only the work that no lookup of names can avoid: one process snapshot
// walked whole; for the first process of each name (ASCII letters in either
// case) its image path, read as the inventory reads it; and, for the names
// left that no process answers, one pass over the Uninstall entries.
FloorParts LookupFloor(const std::vector<std::wstring>& names) {
  std::map<std::wstring, std::wstring> wanted;  // by lower-case name
  for (const std::wstring& name : names) wanted.emplace(AsciiLower(name), name);
  FloorParts parts;
  double start = Seconds();
  std::vector<std::pair<DWORD, std::wstring>> matched;
  HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
  if (snapshot != INVALID_HANDLE_VALUE) {
    PROCESSENTRY32W entry = {};
    entry.dwSize = sizeof(entry);
    for (BOOL more = Process32FirstW(snapshot, &entry); more;
         more = Process32NextW(snapshot, &entry)) {
      const auto name = wanted.find(AsciiLower(entry.szExeFile));
      if (name == wanted.end()) continue;
      matched.emplace_back(entry.th32ProcessID, name->second);
      wanted.erase(name);
    }
    CloseHandle(snapshot);
  }
  parts.snapshot = Seconds() - start;
  start = Seconds();
  std::vector<std::wstring> left;
  for (const auto& [process_id, name] : matched) {
    wchar_t path[MAX_PATH] = {};
    HANDLE process = OpenProcess(PROCESS_QUERY_INFORMATION | PROCESS_VM_READ, FALSE, process_id);
    if (process != nullptr) {
      K32GetModuleFileNameExW(process, nullptr, path, MAX_PATH);
      CloseHandle(process);
    }
    if (path[0] == L'\0') left.push_back(name);
  }
  parts.modules = Seconds() - start;
  for (const auto& [lower, name] : wanted) left.push_back(name);
  if (!left.empty()) PassOverUninstall(left, parts);
  return parts;
}

struct Case {
  const char* label;
  const wchar_t* mode;
  std::vector<std::wstring> bare;
  std::vector<std::wstring> paths;  // the baseline: the same count as paths
  const char* paths_label;          // what the paths are
  bool run_paths = false;           // the paths run as programs during each enable
  bool with_floor = false;          // the bare names' extra time is set beside its floor
};

// The extra time of a case's bare names beside its floor, each the median
// of the same rounds, and the medians of each round's ratios of the two.
struct FloorRow {
  std::string label;
  double extra;
  FloorParts floor;
  double ratio;
  double ratio_without_folders;
};

void PrintRow(const std::string& label, size_t apps, double seconds, double ratio,
              const Counts& counts, bool ok) {
  std::printf("%-60s %5zu %10.1f %7.2f %8llu %8ld%s\n", label.c_str(), apps, seconds * 1e3, ratio,
              static_cast<unsigned long long>(counts.app_ids), counts.lookups,
              ok ? "" : "  FAILED");
}

std::optional<FloorRow> Run(test_support::ConsoleSession& client, const Case& c) {
  const std::string bare_line = EnableLine(c.mode, c.bare);
  const std::string paths_line = EnableLine(c.mode, c.paths);
  // Fresh copies for each round, since they end by themselves after two
  // minutes.
  std::optional<RunningPrograms> programs;
  auto start_programs = [&] {
    programs.reset();
    if (!c.run_paths) return;
    programs.emplace(c.paths);
    if (programs->count() != c.paths.size()) {
      std::printf("(only %zu of %zu programs started: %s)\n", programs->count(), c.paths.size(),
                  programs->failure().c_str());
    }
  };
  bool ok = true;
  std::vector<double> bare_times;
  std::vector<double> paths_times;
  std::vector<FloorParts> floors;
  // Each round takes the three measures in another order, so that what the
  // system does meanwhile (the copies settling after their start above all)
  // falls on each alike.
  const std::function<void()> measures[] = {
      [&] { paths_times.push_back(TimedEnable(client, paths_line, &ok)); },
      [&] { bare_times.push_back(TimedEnable(client, bare_line, &ok)); },
      [&] {
        if (c.with_floor) floors.push_back(LookupFloor(c.bare));
      },
  };
  constexpr int kMeasures = static_cast<int>(std::size(measures));
  for (int round = 0; round < kRounds; ++round) {
    start_programs();
    for (int i = 0; i < kMeasures; ++i) measures[(round + i) % kMeasures]();
  }
  client.Call("mvutils killSwitchDisable", kCallTimeoutMs);
  const double paths = Median(paths_times);
  const double bare = Median(bare_times);
  start_programs();
  const Counts paths_counts = CountedEnable(paths_line);
  const Counts bare_counts = CountedEnable(bare_line);
  programs.reset();
  PrintRow(std::string(c.label) + ": " + c.paths_label + " (baseline)", c.paths.size(), paths, 1.0,
           paths_counts, ok);
  PrintRow(std::string(c.label) + ": bare names", c.bare.size(), bare, bare / paths, bare_counts,
           ok);
  std::fflush(stdout);
  if (!c.with_floor) return std::nullopt;
  // Sets each round's extra time beside that round's floor, measured moments
  // apart with the same programs running.
  std::vector<double> extras;
  std::vector<double> ratios;
  std::vector<double> ratios_without_folders;
  for (int round = 0; round < kRounds; ++round) {
    const double extra = bare_times[round] - paths_times[round];
    const FloorParts& floor = floors[round];
    extras.push_back(extra);
    ratios.push_back(extra / floor.total());
    ratios_without_folders.push_back(extra / (floor.total() - floor.folders));
  }
  // Takes the round whose floor is the median, so that its parts add up.
  std::sort(floors.begin(), floors.end(),
            [](const FloorParts& a, const FloorParts& b) { return a.total() < b.total(); });
  return FloorRow{c.label, Median(extras), floors[floors.size() / 2], Median(ratios),
                  Median(ratios_without_folders)};
}

void PrintFloors(const std::vector<FloorRow>& rows) {
  std::printf("\nbare names over paths beside their floor, medians of the same rounds\n");
  std::printf("%-32s %8s %8s %6s %9s %8s %8s %8s %8s\n", "case", "extra ms", "floor ms", "ratio",
              "snapshot", "modules", "values", "folders", "ratio w/o");
  for (const FloorRow& row : rows) {
    const FloorParts& floor = row.floor;
    std::printf("%-32s %8.1f %8.1f %6.2f %9.1f %8.1f %8.1f %8.1f %8.2f\n", row.label.c_str(),
                row.extra * 1e3, floor.total() * 1e3, row.ratio, floor.snapshot * 1e3,
                floor.modules * 1e3, floor.values * 1e3, floor.folders * 1e3,
                row.ratio_without_folders);
  }
  std::printf(
      "(extra: the bare names' enable less the baseline's in each round, the median; floor:\n"
      " a plain loop in this process, in the same rounds, doing only what no lookup of those\n"
      " names avoids: one process snapshot walked whole (snapshot), OpenProcess and\n"
      " K32GetModuleFileNameExW for the first process of each name (modules), and for the\n"
      " names no process answers one pass over the Uninstall entries of the three views,\n"
      " reading DisplayIcon and InstallLocation with the entry's key opened and closed for\n"
      " each (values) and asking each install folder for those names, by one listing or\n"
      " by one attribute query per name for fewer than four (folders); ratio: the median\n"
      " of each round's extra over that round's floor; ratio w/o: the same over the floor\n"
      " without its folders)\n");
}

// Keeps this process, and so the client and the programs it starts, on one
// processor. Nearly every step of a lookup waits for the Wine server, and such
// a wait costs several times more when the server runs on another processor:
// the floor, measured here, and the lookup, measured in the client, then meet
// the server alike. Returns the processor, or -1 when none could be set.
int KeepToOneProcessor() {
  DWORD_PTR process_mask = 0;
  DWORD_PTR system_mask = 0;
  if (!GetProcessAffinityMask(GetCurrentProcess(), &process_mask, &system_mask)) return -1;
  for (int processor = static_cast<int>(sizeof(DWORD_PTR) * 8) - 1; processor >= 0; --processor) {
    const DWORD_PTR mask = static_cast<DWORD_PTR>(1) << processor;
    if ((process_mask & mask) == 0) continue;
    return SetProcessAffinityMask(GetCurrentProcess(), mask) ? processor : -1;
  }
  return -1;
}

}  // namespace

int main() {
  if (test_support::StageDir().empty()) {
    std::printf("app_lookup_bench: MIROVEL_STAGE_DIR is not set (run it with ./dev bench)\n");
    return 1;
  }
  const int processor = KeepToOneProcessor();
  const std::wstring folder = test_support::MakeTempDir(L"app_lookup_bench");
  // Paths of no file lie in a folder of their own, empty, so that the engine
  // refuses each at the cost of a missing file, not of a search through the
  // bench's crowded folder.
  const std::wstring empty_folder = folder + L"empty\\";
  CreateDirectoryW(empty_folder.c_str(), nullptr);
  std::vector<std::wstring> unknown;
  std::vector<std::wstring> no_files;
  std::vector<std::wstring> running;
  for (int i = 0; i < 200; ++i) {
    unknown.push_back(Numbered(L"nowhere", i) + L".exe");
    no_files.push_back(empty_folder + unknown.back());
    running.push_back(folder + Numbered(L"running", i) + L".exe");
  }
  auto first = [](const std::vector<std::wstring>& all, size_t n) {
    return std::vector<std::wstring>(all.begin(), all.begin() + static_cast<ptrdiff_t>(n));
  };
  std::vector<std::wstring> running_names;
  for (const std::wstring& path : running) running_names.push_back(path.substr(folder.size()));

  std::printf(
      "%d Uninstall entries; median of %d enables through the staged client, each after a "
      "disable\n",
      kUninstallEntries, kRounds);
  if (processor >= 0) {
    std::printf("(the bench, the client and the programs it runs all on processor %d)\n",
                processor);
  } else {
    std::printf("(the processors could not be chosen: %lu)\n", GetLastError());
  }
  std::printf("%-60s %5s %10s %7s %8s %8s\n", "enable", "apps", "ms", "ratio", "appids", "lookups");
  std::vector<FloorRow> floors;
  {
    test_support::ConsoleSession client;
    client.Call("mvutils killSwitchDisable", kCallTimeoutMs);  // loads everything once
    // The entries without folders first, before their folders exist.
    std::optional<UninstallEntries> entries;
    entries.emplace(folder, kUninstallEntries, false);
    if (std::optional<FloorRow> row = Run(
            client, {"include, 50 unknown, no folders", L"PerAppProxyMode.include",
                     first(unknown, 50), first(no_files, 50), "paths of no file", false, true})) {
      floors.push_back(*row);
    }
    entries.reset();
    entries.emplace(folder, kUninstallEntries, true);
    const Case cases[] = {
        {"include, 50 unknown", L"PerAppProxyMode.include", first(unknown, 50), first(no_files, 50),
         "paths of no file", false, true},
        {"include, 200 unknown", L"PerAppProxyMode.include", unknown, no_files, "paths of no file"},
        {"exclude, 200 running", L"PerAppProxyMode.exclude", running_names, running, "full paths",
         true, true},
        {"include, 200 running", L"PerAppProxyMode.include", running_names, running, "full paths",
         true},
    };
    for (const Case& c : cases) {
      if (std::optional<FloorRow> row = Run(client, c)) floors.push_back(*row);
    }
    client.Finish(kCallTimeoutMs);
  }
  std::printf(
      "(appids: the engine's identifier calls of one enable, two of them for the self\n"
      " permits; lookups: the resolved and not-resolved lines it logged; unknown: names\n"
      " that no process, App Paths key or Uninstall entry knows; no folders: the Uninstall\n"
      " entries' install folders are gone)\n");
  PrintFloors(floors);
  test_support::RemoveTree(folder);
  return 0;
}
