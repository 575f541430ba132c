#include "folder_listing.h"

#include <windows.h>

#include <algorithm>

#include <platform/path_helpers.h>
#include <win_resources/scoped_handles.h>

namespace mvutils {

namespace {

using platform::AsciiLower;
using win_resources::ScopedFindHandle;

constexpr size_t kMostListedEntries = 4096;  // a bigger folder is not listed
constexpr size_t kLongestListableName = 255;

// Lists the DOS devices, which every folder seems to hold under any
// extension.
constexpr const wchar_t* kDeviceNames[] = {
    L"con",  L"prn",  L"aux",  L"nul",  L"com0", L"com1", L"com2", L"com3",
    L"com4", L"com5", L"com6", L"com7", L"com8", L"com9", L"lpt0", L"lpt1",
    L"lpt2", L"lpt3", L"lpt4", L"lpt5", L"lpt6", L"lpt7", L"lpt8", L"lpt9",
};

bool IsPlainNameUnit(wchar_t unit) {
  return (unit >= L'a' && unit <= L'z') || (unit >= L'A' && unit <= L'Z') ||
         (unit >= L'0' && unit <= L'9') || unit == L'-' || unit == L'_';
}

}  // namespace

bool IsListableName(const std::wstring& name) {
  if (name.empty() || name.size() > kLongestListableName) return false;
  bool after_dot = true;
  for (wchar_t unit : name) {
    if (unit == L'.') {
      if (after_dot) return false;
      after_dot = true;
    } else if (IsPlainNameUnit(unit)) {
      after_dot = false;
    } else {
      return false;
    }
  }
  if (after_dot) return false;  // ends in a dot
  const std::wstring stem = AsciiLower(name.substr(0, name.find(L'.')));
  for (const wchar_t* device : kDeviceNames) {
    if (stem == device) return false;
  }
  return true;
}

FolderListing::FolderListing(const std::wstring& folder) {
  const std::wstring pattern = folder + L"\\*";
  WIN32_FIND_DATAW found;
  ScopedFindHandle search(FindFirstFileW(pattern.c_str(), &found));
  if (!search) {
    // Rules out every name when the folder is not there, or holds no entry at
    // all: no file of it can then exist.
    const DWORD error = GetLastError();
    listed_ = error == ERROR_PATH_NOT_FOUND || error == ERROR_FILE_NOT_FOUND;
    return;
  }
  size_t entries = 0;
  do {
    if (++entries > kMostListedEntries) return;
    Add(found.cFileName);
    Add(found.cAlternateFileName);
  } while (FindNextFileW(search.get(), &found));
  listed_ = GetLastError() == ERROR_NO_MORE_FILES;
}

bool FolderListing::MayHold(const std::wstring& lower_name) const {
  if (!listed_) return true;
  if (plain_.count(lower_name) != 0) return true;
  for (const std::wstring& other : wide_) {
    if (other.size() != lower_name.size()) continue;
    bool same = true;
    for (size_t i = 0; same && i < lower_name.size(); ++i) {
      same = other[i] == lower_name[i] || other[i] > 0x7F;
    }
    if (same) return true;
  }
  return false;
}

void FolderListing::Add(const wchar_t* name) {
  if (*name == L'\0') return;
  std::wstring lower = AsciiLower(name);
  const bool ascii = std::all_of(lower.begin(), lower.end(), [](wchar_t u) { return u <= 0x7F; });
  if (ascii) {
    plain_.insert(std::move(lower));
  } else {
    wide_.push_back(std::move(lower));
  }
}

}  // namespace mvutils
