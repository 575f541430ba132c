// Cost of an enable against the stand-in engine: engine calls by kind and
// time, for a small policy (the baseline) and for large ones, so that a cost
// that grows faster than the number of filters shows.
#include <windows.h>

#include <wfp_stand_in.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "network/kill_switch.h"

namespace {

struct Run {
  const char* label;
  const wchar_t* mode;
  int apps;
  int sites;
};

std::wstring TempFolder() {
  wchar_t buffer[MAX_PATH];
  GetTempPathW(MAX_PATH, buffer);
  std::wstring folder =
      std::wstring(buffer) + L"kill_switch_bench_" + std::to_wstring(GetCurrentProcessId()) + L"\\";
  CreateDirectoryW(folder.c_str(), nullptr);
  return folder;
}

}  // namespace

int main() {
  const std::wstring folder = TempFolder();
  std::vector<std::wstring> apps;
  for (int i = 0; i < 200; ++i) {
    apps.push_back(folder + L"app" + std::to_wstring(i) + L".exe");
    CloseHandle(
        CreateFileW(apps.back().c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr));
  }
  std::vector<std::wstring> sites;
  for (int i = 0; i < 500; ++i) {
    sites.push_back(L"198." + std::to_wstring(18 + i / 256) + L"." + std::to_wstring(i % 256) +
                    L".0/24");
  }
  const Run runs[] = {
      {"off (baseline)", L"PerAppProxyMode.off", 0, 0},
      {"exclude 20 apps 50 sites", L"PerAppProxyMode.exclude", 20, 50},
      {"exclude 200 apps 500 sites", L"PerAppProxyMode.exclude", 200, 500},
      {"include 20 apps", L"PerAppProxyMode.include", 20, 0},
      {"include 200 apps", L"PerAppProxyMode.include", 200, 0},
  };
  std::printf("%-28s %8s %7s %7s %7s %7s %9s %10s %12s\n", "enable", "filters", "adds", "enums",
              "deletes", "appids", "frees", "ms", "us/filter");
  double baseline_per_filter = 0;
  for (const Run& run : runs) {
    WfpStandInRestart();
    // A second enable over the first: the delete walk is part of the cost.
    // The timed enable reports a failure of either.
    std::vector<std::wstring> run_apps(apps.begin(), apps.begin() + run.apps);
    std::vector<std::wstring> run_sites(sites.begin(), sites.begin() + run.sites);
    const bool first_enabled = mvutils::EnableKillSwitch(run_apps, run.mode, run_sites).ok();
    WfpStandInAccounting before{};
    WfpStandInGetAccounting(&before);
    auto start = std::chrono::steady_clock::now();
    const bool enabled =
        mvutils::EnableKillSwitch(run_apps, run.mode, run_sites).ok() && first_enabled;
    double ms =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    WfpStandInAccounting after{};
    WfpStandInGetAccounting(&after);
    auto calls = [&](WfpStandInFunction f) { return after.calls[f] - before.calls[f]; };
    double per_filter = ms * 1000.0 / static_cast<double>(after.filter_count);
    if (baseline_per_filter == 0) baseline_per_filter = per_filter;
    std::printf("%-28s %8lld %7llu %7llu %7llu %7llu %9llu %10.1f %12.1f (x%.2f of baseline)%s\n",
                run.label, static_cast<long long>(after.filter_count),
                static_cast<unsigned long long>(calls(kWfpFilterAdd)),
                static_cast<unsigned long long>(calls(kWfpFilterEnum)),
                static_cast<unsigned long long>(calls(kWfpFilterDeleteById)),
                static_cast<unsigned long long>(calls(kWfpGetAppIdFromFileName)),
                static_cast<unsigned long long>(calls(kWfpFreeMemory)), ms, per_filter,
                per_filter / baseline_per_filter, enabled ? "" : " FAILED");
  }
  WfpStandInRestart();
  for (const std::wstring& app : apps) DeleteFileW(app.c_str());
  RemoveDirectoryW(folder.c_str());
  return 0;
}
