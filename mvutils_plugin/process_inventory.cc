#include "process_inventory.h"

#include <psapi.h>
#include <tlhelp32.h>

#include <algorithm>
#include <cstdio>
#include <cwchar>
#include <map>

#include <platform/client_names.h>
#include <platform/path_helpers.h>
#include <win_resources/scoped_handles.h>

namespace mvutils {

namespace {

using win_resources::ScopedFileHandle;
using win_resources::ScopedHandle;

// Names the processes that the split-tunnel picker must never offer.
constexpr const wchar_t* kNeverListedNames[] = {
    L"[System Process]",               // the idle process
    L"System",                         // the kernel process
    platform::kClientExecutableName,   // the client itself
    platform::kServiceExecutableName,  // the client's background service
};

// Lists the version-resource strings tried for each translation, in order.
constexpr const wchar_t* kDisplayNameFields[] = {L"FileDescription", L"ProductName"};

constexpr DWORD kInitialPathUnits = MAX_PATH;
// Sets the last buffer size tried. The system keeps a module's path as a
// counted string of at most 32,767 units, so this size holds every path whole
// with its NUL.
constexpr DWORD kLargestPathBufferUnits = 32768;

std::wstring QueryVersionString(const std::vector<BYTE>& block, WORD language, WORD code_page,
                                const wchar_t* field) {
  wchar_t sub_block[256] = {};
  std::swprintf(sub_block, 256, L"\\StringFileInfo\\%04x%04x\\%ls", language, code_page, field);
  void* text = nullptr;
  UINT length = 0;
  if (!VerQueryValueW(block.data(), sub_block, &text, &length) || text == nullptr || length == 0) {
    return std::wstring();
  }
  // Ends the text at its first NUL: the length counts the terminator, but a
  // NUL may come before it.
  const wchar_t* chars = static_cast<const wchar_t*>(text);
  return std::wstring(chars, wcsnlen(chars, length));
}

}  // namespace

bool IsNeverListedName(const std::wstring& exe_name) {
  for (const wchar_t* name : kNeverListedNames) {
    if (exe_name == name) return true;
  }
  return false;
}

std::vector<ProcessEntry> ListProcesses() {
  ScopedFileHandle snapshot(CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0));
  if (!snapshot) return {};

  PROCESSENTRY32W process = {};
  process.dwSize = sizeof(process);
  // Keeps the names ordered by code unit and unique by exact name, as
  // std::map does.
  std::map<std::wstring, ProcessEntry> collected;
  for (BOOL more = Process32FirstW(snapshot.get(), &process); more;
       more = Process32NextW(snapshot.get(), &process)) {
    std::wstring exe(process.szExeFile, wcsnlen(process.szExeFile, MAX_PATH));
    if (IsNeverListedName(exe) || collected.count(exe) != 0) continue;
    // Leaves the name free for a later process of the same name when this
    // process's path cannot be read.
    std::wstring path = GetProcessImagePath(process.th32ProcessID);
    if (path.empty()) continue;
    std::wstring display = GetFileDisplayName(path);
    if (display.empty()) display = platform::FileStem(path);
    const bool is_system = platform::IsSystemPath(path);
    collected.emplace(exe, ProcessEntry{std::move(path), exe, process.th32ProcessID,
                                        std::move(display), is_system});
  }

  std::vector<ProcessEntry> entries;
  entries.reserve(collected.size());
  for (auto& [name, entry] : collected) entries.push_back(std::move(entry));
  return entries;
}

std::wstring GetProcessImagePath(DWORD process_id) {
  ScopedHandle process(OpenProcess(PROCESS_QUERY_INFORMATION | PROCESS_VM_READ, FALSE, process_id));
  if (!process) return std::wstring();
  // Grows the buffer until the path fits: a path that fills it may have been
  // cut, and a cut path names another file (or none). Below the largest size
  // a length of units - 1 may be a cut path too (systems differ in what they
  // return then); at the largest size nothing can be cut.
  for (DWORD units = kInitialPathUnits;; units = std::min(units * 2, kLargestPathBufferUnits)) {
    std::wstring buffer(units, L'\0');
    const DWORD length = K32GetModuleFileNameExW(process.get(), nullptr, buffer.data(), units);
    if (length == 0) return std::wstring();
    const DWORD whole_below = units == kLargestPathBufferUnits ? units : units - 1;
    if (length < whole_below) {
      buffer.resize(wcsnlen(buffer.c_str(), length));
      return buffer;
    }
    if (units == kLargestPathBufferUnits) return std::wstring();
  }
}

std::wstring GetFileDisplayName(const std::wstring& path) {
  const DWORD size = GetFileVersionInfoSizeW(path.c_str(), nullptr);
  if (size == 0) return platform::FileStem(path);
  std::vector<BYTE> block(size, 0);
  if (!GetFileVersionInfoW(path.c_str(), 0, size, block.data())) return std::wstring();

  struct Translation {
    WORD language;
    WORD code_page;
  };
  void* table = nullptr;
  UINT table_bytes = 0;
  if (!VerQueryValueW(block.data(), L"\\VarFileInfo\\Translation", &table, &table_bytes) ||
      table == nullptr) {
    return std::wstring();
  }
  const auto* translations = static_cast<const Translation*>(table);
  for (UINT i = 0; i < table_bytes / sizeof(Translation); ++i) {
    for (const wchar_t* field : kDisplayNameFields) {
      std::wstring text =
          QueryVersionString(block, translations[i].language, translations[i].code_page, field);
      if (!text.empty()) return text;
    }
  }
  return platform::FileStem(path);
}

}  // namespace mvutils
