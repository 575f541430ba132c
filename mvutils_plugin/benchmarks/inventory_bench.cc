// Costs of the inventory methods, each beside a loop that does only the
// system work it cannot avoid, measured in the same run.
#include <windows.h>
#include <psapi.h>
#include <shlobj.h>
#include <tlhelp32.h>

#include <cstdio>
#include <set>
#include <string>
#include <vector>

#include <win_constants/gdiplus.h>

#include "app_resolver.h"
#include "icon_encoder.h"
#include "process_inventory.h"

namespace {

constexpr int kExtraProcesses = 120;
constexpr int kExtraNames = 60;  // two processes per name
constexpr int kListRounds = 20;
constexpr int kIconRounds = 40;
constexpr int kUninstallEntries = 2000;
constexpr int kResolveRounds = 5;
constexpr wchar_t kUninstallKey[] = L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall";

double Seconds() {
  static LARGE_INTEGER frequency = [] {
    LARGE_INTEGER f;
    QueryPerformanceFrequency(&f);
    return f;
  }();
  LARGE_INTEGER now;
  QueryPerformanceCounter(&now);
  return static_cast<double>(now.QuadPart) / static_cast<double>(frequency.QuadPart);
}

struct PairOfCosts {
  double baseline;
  double measured;
};

// Rounds alternate between the two, so that drift in the system's own
// activity falls on both alike.
template <typename Baseline, typename Measured>
PairOfCosts SecondsPerRound(int rounds, Baseline baseline, Measured measured) {
  baseline();  // warm caches once
  measured();
  PairOfCosts total = {0, 0};
  for (int i = 0; i < rounds; ++i) {
    double start = Seconds();
    baseline();
    total.baseline += Seconds() - start;
    start = Seconds();
    measured();
    total.measured += Seconds() - start;
  }
  return {total.baseline / rounds, total.measured / rounds};
}

std::wstring ExecutableDir() {
  wchar_t path[MAX_PATH] = {};
  GetModuleFileNameW(nullptr, path, MAX_PATH);
  std::wstring dir = path;
  return dir.substr(0, dir.find_last_of(L'\\') + 1);
}

// The system work of one listing: snapshot, and per new name one open, one
// path and one version resource.
size_t MinimalListing() {
  HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
  if (snapshot == INVALID_HANDLE_VALUE) return 0;
  std::set<std::wstring> names;
  PROCESSENTRY32W entry = {};
  entry.dwSize = sizeof(entry);
  for (BOOL more = Process32FirstW(snapshot, &entry); more;
       more = Process32NextW(snapshot, &entry)) {
    if (!names.insert(entry.szExeFile).second) continue;
    HANDLE process =
        OpenProcess(PROCESS_QUERY_INFORMATION | PROCESS_VM_READ, FALSE, entry.th32ProcessID);
    if (process == nullptr) continue;
    wchar_t path[MAX_PATH] = {};
    K32GetModuleFileNameExW(process, nullptr, path, MAX_PATH);
    CloseHandle(process);
    const DWORD size = GetFileVersionInfoSizeW(path, nullptr);
    if (size != 0) {
      std::vector<BYTE> block(size);
      GetFileVersionInfoW(path, 0, size, block.data());
    }
  }
  CloseHandle(snapshot);
  return names.size();
}

void BenchProcessList(const std::wstring& fixture) {
  wchar_t temp[MAX_PATH] = {};
  GetTempPathW(MAX_PATH, temp);
  const std::wstring folder = std::wstring(temp) + L"inventory_bench\\";
  CreateDirectoryW(folder.c_str(), nullptr);
  std::vector<std::wstring> copies;
  for (int i = 0; i < kExtraNames; ++i) {
    copies.push_back(folder + L"bench_app_" + std::to_wstring(i) + L".exe");
    CopyFileW(fixture.c_str(), copies.back().c_str(), FALSE);
  }
  std::vector<HANDLE> processes;
  for (int i = 0; i < kExtraProcesses; ++i) {
    STARTUPINFOW startup = {};
    startup.cb = sizeof(startup);
    PROCESS_INFORMATION info = {};
    const std::wstring& path = copies[i % kExtraNames];
    if (CreateProcessW(path.c_str(), nullptr, nullptr, nullptr, FALSE, DETACHED_PROCESS, nullptr,
                       nullptr, &startup, &info)) {
      CloseHandle(info.hThread);
      processes.push_back(info.hProcess);
    }
  }
  Sleep(1500);  // let every copy finish loading

  size_t listed = 0;
  const auto [minimal, full] = SecondsPerRound(
      kListRounds, [] { MinimalListing(); },
      [&listed] { listed = mvutils::ListProcesses().size(); });
  std::printf("getProcessList: %zu extra processes, %zu entries listed\n", processes.size(),
              listed);
  std::printf("  minimal system loop   %8.2f ms per listing\n", minimal * 1e3);
  std::printf("  ListProcesses         %8.2f ms per listing  (ratio %.2f)\n", full * 1e3,
              full / minimal);

  for (HANDLE process : processes) {
    TerminateProcess(process, 0);
    WaitForSingleObject(process, 10000);
    CloseHandle(process);
  }
  for (const std::wstring& copy : copies) DeleteFileW(copy.c_str());
  RemoveDirectoryW(folder.c_str());
}

void BenchIcons(const std::wstring& fixture) {
  size_t png_bytes = 0;
  size_t text_bytes = 0;
  const auto [extract_only, encoded] = SecondsPerRound(
      kIconRounds,
      [&fixture] {
        HICON icon = nullptr;
        SHDefExtractIconW(fixture.c_str(), 0, 0, &icon, nullptr, 256);
        if (icon != nullptr) DestroyIcon(icon);
      },
      [&] {
        const std::vector<std::uint8_t> png = mvutils::ExtractIconPng(fixture);
        png_bytes = png.size();
        text_bytes = mvutils::Base64Encode(png).size();
      });
  std::printf("getProcessIcon: PNG %zu bytes, base64 %zu characters\n", png_bytes, text_bytes);
  std::printf("  icon extraction only  %8.1f icons per second\n", 1.0 / extract_only);
  std::printf("  extract+PNG+base64    %8.1f icons per second  (ratio of costs %.2f)\n",
              1.0 / encoded, encoded / extract_only);
}

// Baseline: one pass over the same entries reading the one value each.
void EnumerateUninstall() {
  HKEY uninstall = nullptr;
  if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, kUninstallKey, 0, KEY_READ | KEY_WOW64_64KEY, &uninstall) !=
      ERROR_SUCCESS) {
    return;
  }
  wchar_t name[256];
  for (DWORD index = 0;; ++index) {
    DWORD units = 256;
    if (RegEnumKeyExW(uninstall, index, name, &units, nullptr, nullptr, nullptr, nullptr) !=
        ERROR_SUCCESS) {
      break;
    }
    HKEY entry = nullptr;
    if (RegOpenKeyExW(uninstall, name, 0, KEY_READ | KEY_WOW64_64KEY, &entry) == ERROR_SUCCESS) {
      wchar_t value[520];
      DWORD bytes = sizeof(value);
      RegQueryValueExW(entry, L"DisplayIcon", nullptr, nullptr, reinterpret_cast<BYTE*>(value),
                       &bytes);
      RegCloseKey(entry);
    }
  }
  RegCloseKey(uninstall);
}

void BenchResolveApp(const std::wstring& fixture) {
  const std::wstring prefix = std::wstring(kUninstallKey) + L"\\MvInvBench ";
  std::vector<std::wstring> keys;
  for (int i = 0; i < kUninstallEntries; ++i) {
    wchar_t number[8];
    std::swprintf(number, 8, L"%04d", i);
    keys.push_back(prefix + number);
    // Only the last entry names the benchmark's executable.
    const std::wstring icon = i + 1 == kUninstallEntries ? L"\"" + fixture + L"\",0"
                                                         : L"C:\\Program Files\\Bench " +
                                                               std::wstring(number) + L"\\app.exe";
    HKEY key = nullptr;
    if (RegCreateKeyExW(HKEY_LOCAL_MACHINE, keys.back().c_str(), 0, nullptr, 0,
                        KEY_ALL_ACCESS | KEY_WOW64_64KEY, nullptr, &key,
                        nullptr) != ERROR_SUCCESS) {
      continue;
    }
    RegSetValueExW(key, L"DisplayIcon", 0, REG_SZ, reinterpret_cast<const BYTE*>(icon.c_str()),
                   static_cast<DWORD>((icon.size() + 1) * sizeof(wchar_t)));
    RegCloseKey(key);
  }

  const std::wstring target = fixture.substr(fixture.find_last_of(L'\\') + 1);
  bool found = false;
  const auto [baseline, resolve] = SecondsPerRound(
      kResolveRounds, [] { EnumerateUninstall(); },
      [&] { found = mvutils::ResolveApp(target).found; });
  std::printf("resolveApp: %d Uninstall entries, match in the last (found %s)\n", kUninstallEntries,
              found ? "yes" : "no");
  std::printf("  one pass, one value   %8.2f ms per scan\n", baseline * 1e3);
  std::printf("  ResolveApp            %8.2f ms per query  (ratio %.2f, %.1f us per entry)\n",
              resolve * 1e3, resolve / baseline, resolve * 1e6 / kUninstallEntries);

  for (const std::wstring& key : keys) {
    RegDeleteKeyExW(HKEY_LOCAL_MACHINE, key.c_str(), KEY_WOW64_64KEY, 0);
  }
}

}  // namespace

int main() {
  Gdiplus::GdiplusStartupInput input;
  ULONG_PTR token = 0;
  Gdiplus::GdiplusStartup(&token, &input, nullptr);
  const std::wstring fixture = ExecutableDir() + L"inventory_fixture_described.exe";
  if (GetFileAttributesW(fixture.c_str()) == INVALID_FILE_ATTRIBUTES) {
    std::printf("inventory_bench: %ls is missing (built with the tests)\n", fixture.c_str());
    return 1;
  }
  BenchProcessList(fixture);
  BenchIcons(fixture);
  BenchResolveApp(fixture);
  Gdiplus::GdiplusShutdown(token);
  return 0;
}
