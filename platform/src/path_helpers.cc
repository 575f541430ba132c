#include "platform/path_helpers.h"

#include <windows.h>

#include <cwchar>
#include <cwctype>

namespace platform {

namespace {

constexpr wchar_t kPathSeparators[] = L"\\/";

constexpr const wchar_t* kSystemSubfolders[] = {
    L"\\System32",
    L"\\SysWOW64",
    L"\\SystemApps",
};

bool IsSeparator(wchar_t unit) { return unit == L'\\' || unit == L'/'; }

}  // namespace

std::wstring FileNameOf(const std::wstring& path) {
  const size_t separator = path.find_last_of(kPathSeparators);
  return separator == std::wstring::npos ? path : path.substr(separator + 1);
}

std::wstring FileStem(const std::wstring& path) {
  const std::wstring file_name = FileNameOf(path);
  const size_t dot = file_name.rfind(L'.');
  return dot == std::wstring::npos ? file_name : file_name.substr(0, dot);
}

std::wstring ParentFolder(const std::wstring& path) {
  size_t root = 0;
  if (path.size() >= 2 && path[1] == L':') {
    root = (path.size() >= 3 && IsSeparator(path[2])) ? 3 : 2;
  } else if (path.size() >= 2 && IsSeparator(path[0]) && IsSeparator(path[1])) {
    const size_t server_end = path.find_first_of(kPathSeparators, 2);
    const size_t share_end = server_end == std::wstring::npos
                                 ? std::wstring::npos
                                 : path.find_first_of(kPathSeparators, server_end + 1);
    root = share_end == std::wstring::npos ? path.size() : share_end + 1;
  } else if (!path.empty() && IsSeparator(path[0])) {
    root = 1;
  }
  const size_t last = path.find_last_of(kPathSeparators);
  if (last == std::wstring::npos || last < root) return path.substr(0, root);
  size_t end = last;
  while (end > root && IsSeparator(path[end - 1])) --end;
  return path.substr(0, end < root ? root : end);
}

std::wstring AsciiLower(std::wstring text) {
  for (wchar_t& unit : text) {
    if (unit >= L'A' && unit <= L'Z') unit = static_cast<wchar_t>(unit - L'A' + L'a');
  }
  return text;
}

std::wstring StripQuotes(const std::wstring& text) {
  if (text.size() >= 2 && text.front() == L'"' && text.back() == L'"') {
    return text.substr(1, text.size() - 2);
  }
  return text;
}

std::wstring StripIconIndex(const std::wstring& icon_reference) {
  const size_t comma = icon_reference.rfind(L',');
  if (comma == std::wstring::npos) return icon_reference;
  const std::wstring before = icon_reference.substr(0, comma);
  std::wstring tail = icon_reference.substr(comma + 1);
  if (tail.empty()) return before;
  if (tail.front() == L'-') tail.erase(0, 1);
  if (tail.empty()) return icon_reference;
  for (wchar_t unit : tail) {
    if (!std::iswdigit(unit)) return icon_reference;
  }
  return before;
}

bool IsSystemPathUnder(const std::wstring& path, const std::wstring& windows_folder) {
  for (const wchar_t* subfolder : kSystemSubfolders) {
    const std::wstring prefix = windows_folder + subfolder;
    if (path.size() >= prefix.size() &&
        _wcsnicmp(path.c_str(), prefix.c_str(), prefix.size()) == 0) {
      return true;
    }
  }
  return false;
}

bool IsSystemPath(const std::wstring& path) {
  wchar_t windows_folder[MAX_PATH] = {};
  const UINT length = GetWindowsDirectoryW(windows_folder, MAX_PATH);
  if (length == 0 || length >= MAX_PATH) return true;
  return IsSystemPathUnder(path, std::wstring(windows_folder, length));
}

}  // namespace platform
