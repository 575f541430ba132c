// Running applications ("getProcessList") and the helpers that name an
// executable: its image path and its display name. Whether it is a system
// file and its stem are platform's path rules (platform/path_helpers.h).
#ifndef MVUTILS_PLUGIN_PROCESS_INVENTORY_H_
#define MVUTILS_PLUGIN_PROCESS_INVENTORY_H_

#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

namespace mvutils {

// Describes one listed application.
struct ProcessEntry {
  std::wstring path;          // full image path, never empty
  std::wstring exe_name;      // file name as the snapshot gives it
  std::uint32_t pid = 0;      // the process whose path was taken
  std::wstring display_name;  // from the version resource, else the stem
  bool is_system = false;     // image lies in a Windows system folder
};

// Lists the running applications, one executable name per entry, ordered by
// UTF-16 code units; leaves out the idle and kernel processes, the client and
// its service. Returns empty when the system gives no snapshot.
std::vector<ProcessEntry> ListProcesses();

// Returns the full image path of a running process, whole up to the 32,767
// units that the system allows a path; empty when the process cannot be
// opened or its path cannot be read.
std::wstring GetProcessImagePath(DWORD process_id);

// Returns the FileDescription or ProductName of the first translation that
// has one, else the file stem; empty when a version resource exists but
// cannot be read or has no translation table.
std::wstring GetFileDisplayName(const std::wstring& path);

// Answers true for the names "getProcessList" never lists (exact,
// case-sensitive).
bool IsNeverListedName(const std::wstring& exe_name);

}  // namespace mvutils

#endif  // MVUTILS_PLUGIN_PROCESS_INVENTORY_H_
