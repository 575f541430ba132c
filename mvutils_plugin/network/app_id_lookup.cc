#include "app_id_lookup.h"

#include <tlhelp32.h>

#include <platform/path_helpers.h>
#include <win_resources/scoped_handles.h>

#include "../app_resolver.h"
#include "../debug_log.h"
#include "../process_inventory.h"

namespace mvutils {

namespace {

using platform::AsciiLower;

// Tells whether app is a path: any text with a backslash is one, taken as
// written.
bool IsPath(const std::wstring& app) { return app.find(L'\\') != std::wstring::npos; }

// Asks the engine for the identifier of the file at path; logs a failure and
// returns empty then.
win_resources::ScopedWfpMemory<FWP_BYTE_BLOB> IdentifierOf(const std::wstring& path) {
  win_resources::ScopedWfpMemory<FWP_BYTE_BLOB> app_id;
  // Gives a path holding a NUL no identifier: the engine would take the file
  // named by the text before the NUL.
  DWORD status = path.find(L'\0') != std::wstring::npos
                     ? static_cast<DWORD>(ERROR_INVALID_NAME)
                     : FwpmGetAppIdFromFileName0(path.c_str(), app_id.receive());
  if (status != 0) {
    DebugLogCode(L"C++: Failed to get AppId for app " + path + L". Error: ", status);
    return {};
  }
  return app_id;
}

}  // namespace

win_resources::ScopedWfpMemory<FWP_BYTE_BLOB> GetAppId(const std::wstring& app) {
  AppIdLookup lookup({app});
  const std::wstring& path = lookup.PathOf(app);
  if (path.empty()) return {};
  return IdentifierOf(path);
}

AppIdLookup::AppIdLookup(std::vector<std::wstring> apps) : apps_(std::move(apps)) {}

const FWP_BYTE_BLOB* AppIdLookup::Get(const std::wstring& app) {
  const std::wstring& path = PathOf(app);
  if (path.empty()) return nullptr;
  auto known = identifiers_.find(path);
  if (known == identifiers_.end()) {
    known = identifiers_.emplace(path, IdentifierOf(path)).first;
  } else if (!known->second) {
    // Asks again for a path the engine refused: a passing failure must not
    // cost every later entry of that path its filters, and each missing
    // identifier gets the line that says why.
    known->second = IdentifierOf(path);
  }
  return known->second.get();
}

const std::wstring& AppIdLookup::PathOf(const std::wstring& app) {
  const auto known = paths_.find(app);
  if (known != paths_.end()) return known->second;
  // Logs no line for a path, which is taken as written and not looked up.
  if (IsPath(app)) return paths_.emplace(app, app).first->second;
  if (bare_paths_.count(app) == 0) {
    std::vector<std::wstring> names = {app};
    if (!processes_read_) {
      for (const std::wstring& other : apps_) {
        if (!IsPath(other)) names.push_back(other);
      }
    }
    FindBareNames(names);
  }
  if (snapshot_failure_ != nullptr) DebugLogCode(snapshot_failure_, snapshot_error_);
  const std::wstring& path = bare_paths_[app];
  if (path.empty()) {
    DebugLog(L"C++: Failed to resolve path for app: " + app);
  } else {
    DebugLog(L"C++: Resolved app " + app + L" -> " + path);
  }
  return paths_.emplace(app, path).first->second;
}

void AppIdLookup::ReadProcesses() {
  processes_read_ = true;
  win_resources::ScopedFileHandle snapshot(CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0));
  if (!snapshot) {
    snapshot_failure_ = L"C++: Failed to create process snapshot. Error: ";
    snapshot_error_ = GetLastError();
    return;
  }
  PROCESSENTRY32W entry{};
  entry.dwSize = sizeof(entry);
  if (!Process32FirstW(snapshot.get(), &entry)) {
    snapshot_failure_ = L"C++: Failed to get first process. Error: ";
    snapshot_error_ = GetLastError();
    return;
  }
  // Keeps the first process of each name in snapshot order, the one a walk
  // of the processes meets first.
  do {
    first_process_.emplace(AsciiLower(entry.szExeFile), entry.th32ProcessID);
  } while (Process32NextW(snapshot.get(), &entry));
}

void AppIdLookup::FindBareNames(const std::vector<std::wstring>& names) {
  if (!processes_read_) ReadProcesses();
  std::map<DWORD, std::wstring> images;  // one image path per process
  std::vector<std::wstring> unresolved;
  for (const std::wstring& name : names) {
    if (bare_paths_.count(name) != 0) continue;
    std::wstring path;
    const auto process = first_process_.find(AsciiLower(name));
    if (process != first_process_.end()) {
      auto image = images.find(process->second);
      if (image == images.end()) {
        image = images.emplace(process->second, GetProcessImagePath(process->second)).first;
      }
      path = image->second;
    }
    // Leaves the name to the resolver when its process cannot be opened.
    if (path.empty()) unresolved.push_back(name);
    bare_paths_.emplace(name, std::move(path));
  }
  const std::vector<std::wstring> resolved = ResolveAppPaths(unresolved);
  for (size_t i = 0; i < unresolved.size(); ++i) bare_paths_[unresolved[i]] = resolved[i];
}

}  // namespace mvutils
