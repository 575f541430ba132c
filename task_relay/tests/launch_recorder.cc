// Stands in for the client executable where a test needs to see how the
// relay started it: writes its command line and working directory, one per
// line in UTF-16, to launch_record.txt beside itself, then ends.
#include <windows.h>

#include <string>

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
  wchar_t path[MAX_PATH];
  const DWORD length = GetModuleFileNameW(nullptr, path, MAX_PATH);
  std::wstring record_path(path, length);
  record_path = record_path.substr(0, record_path.rfind(L'\\') + 1) + L"launch_record.txt";

  wchar_t directory[MAX_PATH];
  const DWORD directory_length = GetCurrentDirectoryW(MAX_PATH, directory);
  const std::wstring record =
      std::wstring(GetCommandLineW()) + L"\n" + std::wstring(directory, directory_length) + L"\n";
  // Written under a temporary name first, so a reader never sees half of it.
  const std::wstring partial_path = record_path + L".partial";
  HANDLE file = CreateFileW(partial_path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return 1;
  DWORD written = 0;
  WriteFile(file, record.data(), static_cast<DWORD>(record.size() * sizeof(wchar_t)), &written,
            nullptr);
  CloseHandle(file);
  return MoveFileExW(partial_path.c_str(), record_path.c_str(), MOVEFILE_REPLACE_EXISTING) ? 0 : 1;
}
