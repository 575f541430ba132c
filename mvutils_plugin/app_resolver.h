// Application name or path to executable ("resolveApp").
#ifndef MVUTILS_PLUGIN_APP_RESOLVER_H_
#define MVUTILS_PLUGIN_APP_RESOLVER_H_

#include <windows.h>

#include <string>
#include <vector>

namespace mvutils {

struct ResolvedApp {
  std::wstring path;   // the executable; empty when nothing was found
  std::wstring name;   // display name; empty when nothing was found
  bool found = false;  // exactly when path is not empty
};

// Holds a registry root and the view flag added to every access mask under
// it.
struct RegistryView {
  HKEY root;
  REGSAM view_flag;
};

// Lists the places App Paths and Uninstall are searched, in order. It is not
// constexpr: the predefined root keys are casts of integers to handles.
inline const RegistryView kRegistryViews[] = {
    {HKEY_LOCAL_MACHINE, KEY_WOW64_64KEY},
    {HKEY_LOCAL_MACHINE, KEY_WOW64_32KEY},
    {HKEY_CURRENT_USER, KEY_WOW64_64KEY},
};

// Resolves query as a path to an existing file as typed, else as an
// executable file name looked up in App Paths and then in the Uninstall
// entries.
ResolvedApp ResolveApp(const std::wstring& query);

// Returns the path ResolveApp gives each query (empty when nothing is found),
// in order, without the display name. One pass over App Paths and one over
// the Uninstall entries of each view answer all the queries together.
std::vector<std::wstring> ResolveAppPaths(const std::vector<std::wstring>& queries);

// Returns the existing file that an App Paths key names for exe, or empty.
std::wstring FindInAppPaths(const std::wstring& exe);

// Finds the first Uninstall entry whose icon or install folder holds exe
// (file name compared without letter case). Sets both outputs only when it
// finds one. Opens each entry's key once for all the values the rules read.
bool FindInUninstall(const std::wstring& exe, std::wstring& path, std::wstring& display_name);

// Returns a REG_SZ or REG_EXPAND_SZ value (expanded), trimmed; empty when
// missing. A null value_name reads the default value.
std::wstring ReadRegistryString(HKEY root, const std::wstring& sub_key, const wchar_t* value_name,
                                REGSAM view_flag);

// Each applies one text rule of the resolver; the path rules it shares are
// platform's (StripQuotes, StripIconIndex, FileNameOf).
std::wstring TrimWhitespace(const std::wstring& text);
std::wstring ToLowerWide(const std::wstring& text);

}  // namespace mvutils

#endif  // MVUTILS_PLUGIN_APP_RESOLVER_H_
