// Finding the engine's identifier of an application named by the interface:
// a path as written, or an executable file name looked up among the running
// processes and then by the application resolver.
#ifndef MVUTILS_PLUGIN_NETWORK_APP_ID_LOOKUP_H_
#define MVUTILS_PLUGIN_NETWORK_APP_ID_LOOKUP_H_

#include <windows.h>

#include <fwpmu.h>
#include <win_resources/scoped_wfp.h>

#include <map>
#include <string>
#include <vector>

namespace mvutils {

// Returns the WFP identifier of an application given as a path (any text
// with a backslash) or as an executable file name (a running process of that
// name, else the application resolver); empty when none can be had.
win_resources::ScopedWfpMemory<FWP_BYTE_BLOB> GetAppId(const std::wstring& app);

// Holds the application identifiers of one operation. It finds them as
// GetAppId does, but looks each application text up once, at its first
// request, and hands each distinct path to the engine until the engine gives
// its identifier: a path is kept, found or not, and so is an identifier, but
// one the engine refused is asked for again at the next request. The first
// bare name asked for finds every bare name of the operation: one process
// snapshot and one resolver pass answer them all. The lookup lives only as
// long as its operation, so a later one sees the machine anew.
class AppIdLookup {
 public:
  // Takes the applications the operation may ask for; others may be asked
  // for too, each then found on its own.
  explicit AppIdLookup(std::vector<std::wstring> apps);
  AppIdLookup(const AppIdLookup&) = delete;
  AppIdLookup& operator=(const AppIdLookup&) = delete;

  // Returns the identifier of app, owned by the lookup; null when none can be
  // had. The first request for app logs what GetAppId logs; later ones log
  // only the engine's refusal of an identifier asked for again.
  const FWP_BYTE_BLOB* Get(const std::wstring& app);

  // Returns the path app's identifier comes from, empty when it cannot be
  // found, and logs it as GetAppId does, once per application.
  const std::wstring& PathOf(const std::wstring& app);

 private:
  // Takes the one process snapshot of the lookup.
  void ReadProcesses();
  // Finds the paths of the bare names not yet found: their running process's
  // image, else the resolver's answer, which one pass gives for all of them.
  void FindBareNames(const std::vector<std::wstring>& names);

  std::vector<std::wstring> apps_;
  bool processes_read_ = false;
  const wchar_t* snapshot_failure_ = nullptr;  // logged for each name; null: read
  DWORD snapshot_error_ = 0;
  std::map<std::wstring, DWORD> first_process_;      // by name, ASCII letters in lower case
  std::map<std::wstring, std::wstring> bare_paths_;  // by application text
  std::map<std::wstring, std::wstring> paths_;       // by application text, once logged
  std::map<std::wstring, win_resources::ScopedWfpMemory<FWP_BYTE_BLOB>> identifiers_;  // by path
};

}  // namespace mvutils

#endif  // MVUTILS_PLUGIN_NETWORK_APP_ID_LOOKUP_H_
