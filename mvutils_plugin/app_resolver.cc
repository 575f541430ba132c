#include "app_resolver.h"

#include <algorithm>
#include <cwctype>
#include <map>
#include <optional>
#include <vector>

#include <platform/path_helpers.h>
#include <platform/registry_value.h>
#include <win_resources/scoped_handles.h>

#include "folder_listing.h"
#include "process_inventory.h"

namespace mvutils {

namespace {

using win_resources::ScopedRegKey;

constexpr wchar_t kAppPathsParent[] = L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\App Paths";
constexpr wchar_t kAppPathsKey[] = L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\App Paths\\";
constexpr wchar_t kUninstallKey[] = L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall";
constexpr wchar_t kWhitespace[] = L" \t\r\n";
constexpr wchar_t kPathSeparators[] = L"\\/";
constexpr DWORD kSubKeyNameUnits = 256;
constexpr DWORD kExpandedUnits = 520;
// From this many names on, an install folder is listed once instead of asking
// the file system for each name's file in it.
constexpr size_t kNamesWorthAListing = 4;
// From this many names on, an App Paths folder is asked how many keys it
// holds: listing them may then take fewer registry calls than opening the key
// of each name.
constexpr size_t kNamesWorthCountingKeys = 4;

// A text holding a NUL names no file: the system would read only the text
// before it.
bool ExistsAsFile(const std::wstring& path) {
  if (path.find(L'\0') != std::wstring::npos) return false;
  const DWORD attributes = GetFileAttributesW(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

// One executable file name being looked for, and what was found for it. The
// forms of the name that every entry compares are made once.
struct Search {
  explicit Search(const std::wstring& name)
      : exe(name),
        target(ToLowerWide(name)),
        listed(IsListableName(name) ? platform::AsciiLower(name) : std::wstring()) {}

  std::wstring exe;           // in the letter case the caller gave
  std::wstring target;        // exe in lower case, for the icon's file name
  std::wstring listed;        // exe as a folder listing compares it; empty: not listable
  std::wstring path;          // empty until found
  std::wstring display_name;  // the Uninstall entry's, when found there
};

bool IsStringValue(DWORD type, DWORD bytes) {
  return (type == REG_SZ || type == REG_EXPAND_SZ) && bytes > 2;
}

// A REG_SZ or REG_EXPAND_SZ value of an open key; see ReadRegistryString.
// The text ends at its first NUL; a REG_EXPAND_SZ whose expansion does not
// fit kExpandedUnits stays as stored.
std::wstring ReadKeyString(HKEY key, const wchar_t* value_name) {
  const platform::RegistryValue value = platform::ReadRegistryValue(key, value_name);
  if (!value.ok() || !IsStringValue(value.type, value.byte_count())) return std::wstring();
  std::wstring text = platform::TextBeforeFirstNul(value);
  if (value.type == REG_EXPAND_SZ) {
    wchar_t expanded[kExpandedUnits] = {};
    const DWORD units = ExpandEnvironmentStringsW(text.c_str(), expanded, kExpandedUnits);
    if (units >= 1 && units <= kExpandedUnits) text = expanded;
  }
  return TrimWhitespace(text);
}

// One Uninstall entry, opened once. Each value is read from that one handle,
// at most once and only when a rule needs it.
class UninstallEntry {
 public:
  // list_folder: many names are looked for, so that listing the install
  // folder once is cheaper than asking for each name's file there.
  UninstallEntry(HKEY key, bool list_folder) : key_(key), list_folder_(list_folder) {}

  // True when this entry names search's executable: its icon when that is
  // the file itself, else the executable inside its install folder. Then
  // sets search's path and display name.
  bool Match(Search& search) {
    const std::wstring& icon = Icon();
    if (!icon.empty() && icon_file_name_ == search.target && IconExists()) {
      return Found(search, icon);
    }
    const std::wstring* folder = InstallFolder();
    if (folder == nullptr) return false;
    if (list_folder_ && !search.listed.empty()) {
      if (!listing_) listing_.emplace(*folder);
      if (!listing_->MayHold(search.listed)) return false;
    }
    // The caller's letter case: the file system decides whether it matches.
    const std::wstring candidate = *folder + L"\\" + search.exe;
    return ExistsAsFile(candidate) && Found(search, candidate);
  }

 private:
  const std::wstring& Icon() {
    if (!icon_) {
      icon_ = platform::StripQuotes(platform::StripIconIndex(ReadKeyString(key_, L"DisplayIcon")));
      icon_file_name_ = ToLowerWide(platform::FileNameOf(*icon_));
    }
    return *icon_;
  }
  bool IconExists() {
    if (!icon_exists_) icon_exists_ = ExistsAsFile(*icon_);
    return *icon_exists_;
  }
  // InstallLocation without one trailing backslash; null when it is empty.
  const std::wstring* InstallFolder() {
    if (!folder_) {
      std::wstring location = platform::StripQuotes(ReadKeyString(key_, L"InstallLocation"));
      has_folder_ = !location.empty();
      if (has_folder_ && location.back() == L'\\') location.pop_back();
      folder_ = std::move(location);
    }
    return has_folder_ ? &*folder_ : nullptr;
  }
  bool Found(Search& search, const std::wstring& path) {
    if (!display_name_) display_name_ = ReadKeyString(key_, L"DisplayName");
    search.path = path;
    search.display_name = *display_name_;
    return true;
  }

  HKEY key_;
  const bool list_folder_;
  std::optional<FolderListing> listing_;
  std::optional<std::wstring> icon_;
  std::wstring icon_file_name_;
  std::optional<bool> icon_exists_;
  std::optional<std::wstring> folder_;
  bool has_folder_ = false;
  std::optional<std::wstring> display_name_;
};

// Drops from pending every search that match answers.
template <typename Match>
void Settle(std::vector<Search*>& pending, Match match) {
  pending.erase(std::remove_if(pending.begin(), pending.end(),
                               [&match](Search* search) { return match(*search); }),
                pending.end());
}

// Tells whether the registry may take a key of key_name for one of name: it
// compares names unit for unit without letter case, so names of two lengths
// differ, and so do two ASCII units that differ but in case; a unit beyond
// ASCII may equal any.
bool MayBeKeyOf(const std::wstring& key_name, const std::wstring& name) {
  if (key_name.size() != name.size()) return false;
  const auto lower = [](wchar_t unit) {
    return unit >= L'A' && unit <= L'Z' ? static_cast<wchar_t>(unit - L'A' + L'a') : unit;
  };
  for (size_t i = 0; i < name.size(); ++i) {
    if (key_name[i] > 0x7F || name[i] > 0x7F) continue;
    if (lower(key_name[i]) != lower(name[i])) return false;
  }
  return true;
}

// The names of the keys below one App Paths folder, listed only when that
// takes fewer registry calls than opening the key of each name sought: with
// fewer keys than names, as a machine with few registered programs has.
class AppPathsKeys {
 public:
  // Rules nothing out.
  AppPathsKeys() = default;
  AppPathsKeys(HKEY folder, size_t sought) {
    if (sought < kNamesWorthCountingKeys) return;
    DWORD keys = 0;
    if (RegQueryInfoKeyW(folder, nullptr, nullptr, nullptr, &keys, nullptr, nullptr, nullptr,
                         nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) {
      return;
    }
    // Takes the count, the keys and the end of the list: one call each.
    if (static_cast<size_t>(keys) + 2 >= sought) return;
    for (DWORD index = 0;; ++index) {
      wchar_t name[kSubKeyNameUnits] = {};
      DWORD name_units = kSubKeyNameUnits;
      const LSTATUS status =
          RegEnumKeyExW(folder, index, name, &name_units, nullptr, nullptr, nullptr, nullptr);
      if (status == ERROR_NO_MORE_ITEMS) break;
      if (status != ERROR_SUCCESS) return;  // a list cut short rules nothing out
      names_.emplace_back(name, name_units);
    }
    listed_ = true;
  }

  // Answers false only when no key of the folder can be exe's.
  bool MayHold(const std::wstring& exe) const {
    if (!listed_) return true;
    return std::any_of(names_.begin(), names_.end(),
                       [&exe](const std::wstring& name) { return MayBeKeyOf(name, exe); });
  }

 private:
  bool listed_ = false;
  std::vector<std::wstring> names_;
};

// App Paths of each view, opened once for every name still pending.
void SearchAppPaths(std::vector<Search*>& pending) {
  for (const RegistryView& view : kRegistryViews) {
    if (pending.empty()) return;
    ScopedRegKey app_paths;
    const LSTATUS status = RegOpenKeyExW(view.root, kAppPathsParent, 0, KEY_READ | view.view_flag,
                                         app_paths.receive());
    if (status == ERROR_FILE_NOT_FOUND) continue;  // then no name has a key there
    const AppPathsKeys keys =
        status == ERROR_SUCCESS ? AppPathsKeys(app_paths.get(), pending.size()) : AppPathsKeys();
    Settle(pending, [&](Search& search) {
      if (!keys.MayHold(search.exe)) return false;  // its key would not open
      // Should the folder itself not open, each name's key may still.
      const std::wstring path = platform::StripQuotes(
          status == ERROR_SUCCESS
              ? ReadRegistryString(app_paths.get(), search.exe, nullptr, view.view_flag)
              : ReadRegistryString(view.root, kAppPathsKey + search.exe, nullptr, view.view_flag));
      if (path.empty() || !ExistsAsFile(path)) return false;
      search.path = path;
      return true;
    });
  }
}

// The Uninstall entries of each view, enumerated once and each opened once
// for every name still pending. For each name the first match in view and
// enumeration order wins, as if it were looked for alone.
void SearchUninstall(std::vector<Search*>& pending) {
  for (const RegistryView& view : kRegistryViews) {
    if (pending.empty()) return;
    ScopedRegKey uninstall;
    if (RegOpenKeyExW(view.root, kUninstallKey, 0, KEY_READ | view.view_flag,
                      uninstall.receive()) != ERROR_SUCCESS) {
      continue;
    }
    // A name too long for the buffer ends the scan of this root, as the end
    // of the list does.
    for (DWORD index = 0; !pending.empty(); ++index) {
      wchar_t name[kSubKeyNameUnits] = {};
      DWORD name_units = kSubKeyNameUnits;
      if (RegEnumKeyExW(uninstall.get(), index, name, &name_units, nullptr, nullptr, nullptr,
                        nullptr) != ERROR_SUCCESS) {
        break;
      }
      ScopedRegKey key;
      if (RegOpenKeyExW(uninstall.get(), name, 0, KEY_READ | view.view_flag, key.receive()) !=
          ERROR_SUCCESS) {
        continue;  // no value can be read: it names nothing
      }
      UninstallEntry entry(key.get(), pending.size() >= kNamesWorthAListing);
      Settle(pending, [&entry](Search& search) { return entry.Match(search); });
    }
  }
}

// What ResolveApp finds for one query before it names it.
struct Finding {
  std::wstring path;  // empty: nothing found
  std::wstring exe;
  std::wstring uninstall_name;
};

// Every query resolved together: one pass over App Paths and one over the
// Uninstall entries of each view answer all the names that need them.
std::vector<Finding> FindApps(const std::vector<std::wstring>& queries) {
  std::vector<Finding> findings(queries.size());
  std::vector<Search> searches;
  searches.reserve(queries.size());  // the pending list points into it
  std::map<std::wstring, size_t> search_of_exe;
  constexpr size_t kNoSearch = static_cast<size_t>(-1);  // found, or nothing to look for
  std::vector<size_t> search_of_query(queries.size(), kNoSearch);
  for (size_t i = 0; i < queries.size(); ++i) {
    const std::wstring typed = platform::StripQuotes(TrimWhitespace(queries[i]));
    if (typed.empty()) continue;
    Finding& finding = findings[i];
    if (typed.find_first_of(kPathSeparators) != std::wstring::npos && ExistsAsFile(typed)) {
      finding.path = typed;  // as written: a relative path stays relative
    }
    finding.exe = platform::FileNameOf(typed);
    if (finding.exe.find(L'.') == std::wstring::npos) finding.exe += L".exe";
    if (!finding.path.empty()) continue;
    const auto [known, added] = search_of_exe.emplace(finding.exe, searches.size());
    if (added) searches.emplace_back(finding.exe);
    search_of_query[i] = known->second;
  }
  std::vector<Search*> pending;
  for (Search& search : searches) pending.push_back(&search);
  SearchAppPaths(pending);
  SearchUninstall(pending);
  for (size_t i = 0; i < queries.size(); ++i) {
    if (search_of_query[i] == kNoSearch) continue;
    findings[i].path = searches[search_of_query[i]].path;
    findings[i].uninstall_name = searches[search_of_query[i]].display_name;
  }
  return findings;
}

}  // namespace

std::wstring TrimWhitespace(const std::wstring& text) {
  const size_t first = text.find_first_not_of(kWhitespace);
  if (first == std::wstring::npos) return std::wstring();
  const size_t last = text.find_last_not_of(kWhitespace);
  return text.substr(first, last - first + 1);
}

std::wstring ToLowerWide(const std::wstring& text) {
  std::wstring lower = text;
  for (wchar_t& c : lower) c = static_cast<wchar_t>(std::towlower(c));
  return lower;
}

std::wstring ReadRegistryString(HKEY root, const std::wstring& sub_key, const wchar_t* value_name,
                                REGSAM view_flag) {
  // A key name holding a NUL would open the key named by the text before it.
  if (sub_key.find(L'\0') != std::wstring::npos) return std::wstring();
  ScopedRegKey key;
  if (RegOpenKeyExW(root, sub_key.c_str(), 0, KEY_READ | view_flag, key.receive()) !=
      ERROR_SUCCESS) {
    return std::wstring();
  }
  return ReadKeyString(key.get(), value_name);
}

std::wstring FindInAppPaths(const std::wstring& exe) {
  Search search(exe);
  std::vector<Search*> pending = {&search};
  SearchAppPaths(pending);
  return search.path;
}

bool FindInUninstall(const std::wstring& exe, std::wstring& path, std::wstring& display_name) {
  Search search(exe);
  std::vector<Search*> pending = {&search};
  SearchUninstall(pending);
  if (search.path.empty()) return false;
  path = std::move(search.path);
  display_name = std::move(search.display_name);
  return true;
}

std::vector<std::wstring> ResolveAppPaths(const std::vector<std::wstring>& queries) {
  std::vector<std::wstring> paths;
  for (Finding& finding : FindApps(queries)) paths.push_back(std::move(finding.path));
  return paths;
}

ResolvedApp ResolveApp(const std::wstring& query) {
  Finding finding = std::move(FindApps({query}).front());
  if (finding.path.empty()) return ResolvedApp();
  std::wstring name = GetFileDisplayName(finding.path);
  if (name.empty()) name = finding.uninstall_name;
  if (name.empty()) name = finding.exe;
  return ResolvedApp{std::move(finding.path), std::move(name), true};
}

}  // namespace mvutils
