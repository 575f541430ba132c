// The process list against real processes started under chosen names.
#include <gtest/gtest.h>

#include <windows.h>
#include <psapi.h>

#include <algorithm>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <test_support/wine_paths.h>

#include "inventory_test_support.h"
#include "long_image_name.h"
#include "process_inventory.h"

namespace mvutils {
namespace {

using inventory_test::FixturePath;
using inventory_test::RunningCopy;

class ProcessInventoryTest : public ::testing::Test {
 protected:
  void SetUp() override { root_ = test_support::MakeTempDir(L"inventory"); }
  void TearDown() override {
    copies_.clear();  // ends the processes before their folders go
    test_support::RemoveTree(root_);
  }

  // Runs a copy of fixture as folder\file_name below the test's folder.
  const RunningCopy& Run(const wchar_t* fixture, const std::wstring& folder,
                         const std::wstring& file_name) {
    const std::wstring dir = root_ + folder + L"\\";
    CreateDirectoryW(dir.c_str(), nullptr);
    copies_.push_back(std::make_unique<RunningCopy>(fixture, dir, file_name));
    EXPECT_TRUE(copies_.back()->running())
        << "could not start " << dir << file_name << ": " << copies_.back()->failure();
    return *copies_.back();
  }

  static std::vector<ProcessEntry> EntriesNamed(const std::vector<ProcessEntry>& list,
                                                const std::wstring& exe_name) {
    std::vector<ProcessEntry> found;
    for (const ProcessEntry& entry : list) {
      if (entry.exe_name == exe_name) found.push_back(entry);
    }
    return found;
  }

  std::wstring root_;
  std::vector<std::unique_ptr<RunningCopy>> copies_;
};

TEST_F(ProcessInventoryTest, OneEntryPerExactNameInCodeUnitOrder) {
  const RunningCopy& chrome_a = Run(L"inventory_fixture_plain.exe", L"a", L"chrome.exe");
  const RunningCopy& chrome_b = Run(L"inventory_fixture_plain.exe", L"b", L"chrome.exe");
  const RunningCopy& chrome_c = Run(L"inventory_fixture_plain.exe", L"c", L"chrome.exe");
  const RunningCopy& upper = Run(L"inventory_fixture_plain.exe", L"d", L"Chrome.exe");
  const RunningCopy& lower_system = Run(L"inventory_fixture_plain.exe", L"e", L"system");
  Run(L"inventory_fixture_plain.exe", L"f", L"Mirovel.V2.exe");
  const RunningCopy& client_other_case =
      Run(L"inventory_fixture_plain.exe", L"g", L"mirovel.v2.exe");
  Run(L"inventory_fixture_plain.exe", L"h", L"mvservice.exe");
  Run(L"inventory_fixture_plain.exe", L"i", L"chrome.exe.extra");

  const std::vector<ProcessEntry> list = ListProcesses();

  // Sorted by code units and unique.
  for (size_t i = 1; i < list.size(); ++i) {
    EXPECT_LT(list[i - 1].exe_name, list[i].exe_name) << "at " << i;
  }

  // The three chrome.exe give one entry: the first in snapshot order.
  const std::vector<DWORD> chrome_pids = inventory_test::SnapshotPidsOf(L"chrome.exe");
  ASSERT_EQ(chrome_pids.size(), 3u);
  const std::vector<ProcessEntry> chrome = EntriesNamed(list, L"chrome.exe");
  ASSERT_EQ(chrome.size(), 1u);
  EXPECT_EQ(chrome[0].pid, chrome_pids[0]);
  const std::map<DWORD, std::wstring> path_of = {{chrome_a.pid(), chrome_a.path()},
                                                 {chrome_b.pid(), chrome_b.path()},
                                                 {chrome_c.pid(), chrome_c.path()}};
  EXPECT_EQ(chrome[0].path, path_of.at(chrome_pids[0]));

  struct Expected {
    const wchar_t* exe_name;
    size_t count;
    std::wstring path;  // checked when count is 1
  };
  const Expected expectations[] = {
      {L"Chrome.exe", 1, upper.path()},
      {L"system", 1, lower_system.path()},
      {L"mirovel.v2.exe", 1, client_other_case.path()},
      {L"Mirovel.V2.exe", 0, L""},
      {L"mvservice.exe", 0, L""},
      {L"System", 0, L""},
      {L"[System Process]", 0, L""},
  };
  for (const Expected& e : expectations) {
    const std::vector<ProcessEntry> found = EntriesNamed(list, e.exe_name);
    ASSERT_EQ(found.size(), e.count) << e.exe_name;
    if (e.count == 1) {
      EXPECT_EQ(found[0].path, e.path) << e.exe_name;
    }
  }

  // Upper case sorts first; a name sorts before longer names it begins.
  auto position = [&list](const wchar_t* name) {
    return std::find_if(list.begin(), list.end(),
                        [name](const ProcessEntry& e) { return e.exe_name == name; }) -
           list.begin();
  };
  EXPECT_LT(position(L"Chrome.exe"), position(L"chrome.exe"));
  EXPECT_LT(position(L"chrome.exe"), position(L"chrome.exe.extra"));
}

TEST_F(ProcessInventoryTest, DisplayNamesFromVersionResources) {
  struct Case {
    const wchar_t* fixture;
    const wchar_t* file_name;
    const wchar_t* listed_name;     // in the process list
    const wchar_t* file_name_rule;  // GetFileDisplayName itself
  };
  const Case cases[] = {
      {L"inventory_fixture_described.exe", L"described.exe", L"Fixture Described",
       L"Fixture Described"},
      {L"inventory_fixture_product_only.exe", L"productonly.exe", L"Foo", L"Foo"},
      {L"inventory_fixture_second_translation.exe", L"second.exe", L"Zweite Sprache",
       L"Zweite Sprache"},
      {L"inventory_fixture_no_strings.exe", L"nostrings.exe", L"nostrings", L"nostrings"},
      {L"inventory_fixture_plain.exe", L"tool.exe", L"tool", L"tool"},
      // Unreadable names: empty from the rule, the stem in the list.
      {L"inventory_fixture_no_translation.exe", L"notable.exe", L"notable", L""},
  };
  for (const Case& c : cases) Run(c.fixture, L"names", c.file_name);

  const std::vector<ProcessEntry> list = ListProcesses();
  for (const Case& c : cases) {
    const std::vector<ProcessEntry> found = EntriesNamed(list, c.file_name);
    ASSERT_EQ(found.size(), 1u) << c.file_name;
    EXPECT_EQ(found[0].display_name, c.listed_name) << c.file_name;
    EXPECT_FALSE(found[0].is_system) << c.file_name;
    EXPECT_EQ(GetFileDisplayName(found[0].path), c.file_name_rule) << c.file_name;
  }
}

// Real processes in and beside the system folders, and every listed process,
// against the rule written out here: the path begins with the Windows folder
// followed by \\System32, \\SysWOW64 or \\SystemApps, letter case aside,
// whatever comes after.
TEST_F(ProcessInventoryTest, SystemProgramsAreMarked) {
  wchar_t windows_buffer[MAX_PATH] = {};
  ASSERT_NE(GetWindowsDirectoryW(windows_buffer, MAX_PATH), 0u);
  const std::wstring windows = windows_buffer;
  const auto under_a_system_folder = [&windows](const std::wstring& path) {
    for (const wchar_t* folder : {L"\\System32", L"\\SysWOW64", L"\\SystemApps"}) {
      const std::wstring prefix = windows + folder;
      if (_wcsnicmp(path.c_str(), prefix.c_str(), prefix.size()) == 0) return true;
    }
    return false;
  };

  struct Placed {
    const wchar_t* folder;  // below the Windows folder
    const wchar_t* file_name;
    bool is_system;
  };
  const Placed placed[] = {
      {L"\\system32", L"mvinv_system32.exe", true},
      {L"\\SYSWOW64", L"mvinv_syswow64.exe", true},  // letter case aside
      {L"\\SystemApps", L"mvinv_systemapps.exe", true},
      {L"\\SystemAppsX", L"mvinv_systemappsx.exe", true},  // only begins with one
      {L"\\Sys", L"mvinv_sys.exe", false},                 // one begins with it
      {L"", L"mvinv_windows.exe", false},                  // the Windows folder
  };
  std::vector<std::wstring> made_folders;
  std::vector<std::unique_ptr<RunningCopy>> copies;
  for (const Placed& p : placed) {
    const std::wstring folder = windows + p.folder;
    if (CreateDirectoryW(folder.c_str(), nullptr)) made_folders.push_back(folder);
    copies.push_back(
        std::make_unique<RunningCopy>(L"inventory_fixture_plain.exe", folder + L"\\", p.file_name));
    EXPECT_TRUE(copies.back()->running())
        << copies.back()->path() << ": " << copies.back()->failure();
  }

  const std::vector<ProcessEntry> list = ListProcesses();
  copies.clear();  // ends them and deletes their files
  for (auto folder = made_folders.rbegin(); folder != made_folders.rend(); ++folder) {
    EXPECT_TRUE(RemoveDirectoryW(folder->c_str())) << *folder;
  }

  for (const Placed& p : placed) {
    const std::vector<ProcessEntry> found = EntriesNamed(list, p.file_name);
    ASSERT_EQ(found.size(), 1u) << p.file_name;
    EXPECT_EQ(found[0].is_system, p.is_system) << found[0].path;
    EXPECT_EQ(under_a_system_folder(found[0].path), p.is_system) << found[0].path;
  }
  // Wine's own services run from system32.
  bool saw_system = false;
  for (const ProcessEntry& entry : list) {
    EXPECT_EQ(entry.is_system, under_a_system_folder(entry.path)) << entry.path;
    saw_system = saw_system || entry.is_system;
  }
  EXPECT_TRUE(saw_system);
}

TEST_F(ProcessInventoryTest, ImagePathOfMissingProcessIsEmpty) {
  EXPECT_EQ(GetProcessImagePath(0xFFFFFFF0u), L"");
  const RunningCopy& copy = Run(L"inventory_fixture_plain.exe", L"one", L"pathcheck.exe");
  EXPECT_EQ(GetProcessImagePath(copy.pid()), copy.path());
}

// A cut path would name another file: the whole path must come through.
TEST_F(ProcessInventoryTest, LongImagePathComesWhole) {
  // Wine's CreateProcessW refuses image paths beyond MAX_PATH, but its
  // loader (a Unix program that CreateProcessW can start) runs one given as a
  // Unix path.
  using UnixFileName = char*(CDECL*)(const wchar_t*);
  const auto to_unix = reinterpret_cast<UnixFileName>(
      GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "wine_get_unix_file_name"));
  const char* loader = std::getenv("WINELOADER");
  ASSERT_TRUE(to_unix != nullptr && loader != nullptr)
      << "needs Wine's loader (wine_get_unix_file_name and WINELOADER) to start a long path";

  std::wstring folder = root_;
  for (wchar_t letter = L'a'; folder.size() < 300; ++letter) {
    folder += std::wstring(40, letter) + L"\\";
    ASSERT_TRUE(CreateDirectoryW((L"\\\\?\\" + folder).c_str(), nullptr));
  }
  const std::wstring exe_name = L"longpath_fixture.exe";
  const std::wstring path = folder + exe_name;
  ASSERT_TRUE(CopyFileW(FixturePath(L"inventory_fixture_plain.exe").c_str(),
                        (L"\\\\?\\" + path).c_str(), FALSE));
  char* unix_path = to_unix((L"\\\\?\\" + path).c_str());
  ASSERT_NE(unix_path, nullptr);
  // The loader finds itself through its first argument: a Unix path.
  const std::wstring loader_path = test_support::ToWindowsPath(loader);
  std::wstring command_line = L"\"";
  for (const char* c = loader; *c != '\0'; ++c) command_line += static_cast<wchar_t>(*c);
  command_line += L"\" \"";
  for (const char* c = unix_path; *c != '\0'; ++c) command_line += static_cast<wchar_t>(*c);
  command_line += L"\"";
  HeapFree(GetProcessHeap(), 0, unix_path);

  STARTUPINFOW startup = {};
  startup.cb = sizeof(startup);
  PROCESS_INFORMATION info = {};
  ASSERT_TRUE(CreateProcessW(loader_path.c_str(), command_line.data(), nullptr, nullptr, FALSE,
                             DETACHED_PROCESS, nullptr, nullptr, &startup, &info))
      << "CreateProcessW of Wine's loader failed with Windows code " << GetLastError();
  CloseHandle(info.hThread);
  CloseHandle(info.hProcess);
  for (int i = 0; i < 100 && inventory_test::SnapshotPidsOf(exe_name).empty(); ++i) Sleep(50);

  const std::vector<DWORD> pids = inventory_test::SnapshotPidsOf(exe_name);
  const std::wstring image = pids.empty() ? L"" : GetProcessImagePath(pids[0]);
  const std::vector<ProcessEntry> listed = EntriesNamed(ListProcesses(), exe_name);
  inventory_test::EndProcessesNamed(exe_name);
  test_support::RemoveTree(L"\\\\?\\" + root_);

  ASSERT_EQ(pids.size(), 1u);
  EXPECT_GT(image.size(), static_cast<size_t>(MAX_PATH));
  EXPECT_EQ(_wcsicmp(image.c_str(), path.c_str()), 0) << image;
  ASSERT_EQ(listed.size(), 1u);
  EXPECT_EQ(listed[0].path, image);
}

// Paths longer than the largest buffer step below 32,768 units (16,640)
// come whole too, up to 32,767 units, the longest a path can be. No file can
// lie at such a path here, so a fixture gives itself the path in its loader
// record, where the path of another process is read from.
TEST_F(ProcessInventoryTest, ImagePathsUpToTheLongestComeWhole) {
  const size_t lengths[] = {16639, 16640, 24000, 32766, 32767};
  std::vector<std::unique_ptr<RunningCopy>> processes;
  for (size_t length : lengths) {
    processes.push_back(std::make_unique<RunningCopy>(
        L"inventory_fixture_long_image_name.exe", root_,
        L"longname_" + std::to_wstring(length) + L".exe", std::to_wstring(length)));
    ASSERT_TRUE(processes.back()->running()) << length << ": " << processes.back()->failure();
  }
  // Each names itself once it runs; read with a buffer of our own.
  std::vector<std::wstring> expected;
  for (const auto& process : processes) {
    expected.push_back(inventory_test::LongImageName(process->path(), lengths[expected.size()]));
    HANDLE handle = OpenProcess(PROCESS_QUERY_INFORMATION | PROCESS_VM_READ, FALSE, process->pid());
    ASSERT_NE(handle, nullptr);
    std::wstring reported(32768, L'\0');
    for (int i = 0; i < 250; ++i) {
      if (K32GetModuleFileNameExW(handle, nullptr, reported.data(), 32768) ==
          expected.back().size()) {
        break;
      }
      Sleep(20);
    }
    CloseHandle(handle);
  }

  const std::vector<ProcessEntry> list = ListProcesses();
  for (size_t i = 0; i < processes.size(); ++i) {
    SCOPED_TRACE(testing::Message() << "path of " << lengths[i] << " units");
    ASSERT_EQ(expected[i].size(), lengths[i]);
    const std::wstring image = GetProcessImagePath(processes[i]->pid());
    EXPECT_EQ(image.size(), lengths[i]);
    EXPECT_TRUE(image == expected[i]);  // too long to print
    const std::vector<ProcessEntry> listed =
        EntriesNamed(list, L"longname_" + std::to_wstring(lengths[i]) + L".exe");
    ASSERT_EQ(listed.size(), 1u);
    EXPECT_TRUE(listed[0].path == expected[i]);
  }
}

}  // namespace
}  // namespace mvutils
