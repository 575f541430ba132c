#include "app_id.h"

#include <cwctype>
#include <vector>

namespace wfp_stand_in {

DWORD AppIdFromFileName(const wchar_t* file_name, bool must_exist, std::wstring& app_id) {
  if (file_name == nullptr || file_name[0] == L'\0') return ERROR_INVALID_PARAMETER;
  DWORD size = GetFullPathNameW(file_name, 0, nullptr, nullptr);
  if (size == 0) return ERROR_INVALID_PARAMETER;
  std::vector<wchar_t> buffer(size);
  DWORD length = GetFullPathNameW(file_name, size, buffer.data(), nullptr);
  if (length == 0 || length >= size) return ERROR_INVALID_PARAMETER;
  std::wstring full(buffer.data(), length);
  if (must_exist) {
    DWORD attributes = GetFileAttributesW(full.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) return ERROR_FILE_NOT_FOUND;
    if ((attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) return ERROR_FILE_NOT_FOUND;
  }
  // C:\dir\a.exe -> \device\harddiskvolume3\dir\a.exe (volume number from the
  // drive letter); \\server\share\a.exe -> \device\mup\server\share\a.exe.
  std::wstring device;
  if (full.size() >= 2 && full[1] == L':') {
    wchar_t letter = static_cast<wchar_t>(std::towlower(full[0]));
    device = L"\\device\\harddiskvolume" + std::to_wstring(letter - L'a' + 1) + full.substr(2);
  } else if (full.rfind(L"\\\\", 0) == 0) {
    device = L"\\device\\mup" + full.substr(1);
  } else {
    device = full;
  }
  for (wchar_t& unit : device) unit = static_cast<wchar_t>(std::towlower(unit));
  app_id = device;
  return 0;
}

}  // namespace wfp_stand_in
