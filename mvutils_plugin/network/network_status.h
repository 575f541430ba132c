// The outcome of a network operation. A failure keeps the Windows code it met
// and names the step that met it; only the channel entry turns it into the
// fixed code and message the interface expects.
#ifndef MVUTILS_PLUGIN_NETWORK_NETWORK_STATUS_H_
#define MVUTILS_PLUGIN_NETWORK_NETWORK_STATUS_H_

#include <platform/best_effort.h>

#include <cstdint>

namespace mvutils {

// Names the step of an operation that failed.
enum class NetworkStep {
  kNone,              // nothing failed
  kOpenEngine,        // FwpmEngineOpen0
  kListFilters,       // FwpmFilterCreateEnumHandle0 or FwpmFilterEnum0
  kDeleteFilter,      // FwpmFilterDeleteById0
  kAddFilter,         // FwpmFilterAdd0, or an application without identifier
  kReadClientPath,    // the client's own module path
  kChooseMode,        // a mode the policy does not know
  kCheckNrptEntries,  // an NRPT entry holds a NUL
  kOpenNrptPolicy,    // RegOpenKeyExW of the policy key
  kDeleteNrptRule,    // RegDeleteTreeW of a rule key
  kCreateNrptPolicy,  // RegCreateKeyExW of the policy key
  kCreateNrptRule,    // RegCreateKeyExW of the rule key
  kWriteNrptRule,     // RegSetValueExW of a rule value
};

// Holds success, or the failed step and the Windows code it returned (a
// Win32 error, or an FWP_E_ HRESULT as the engine returns it). A status is
// never dropped by accident: the compiler refuses a call that ignores it,
// and a step whose failure an operation goes past says so with BestEffort
// (platform/best_effort.h).
struct [[nodiscard]] NetworkStatus {
  NetworkStep failed_step = NetworkStep::kNone;
  uint32_t code = 0;

  static constexpr NetworkStatus Success() { return {}; }
  static constexpr NetworkStatus Failure(NetworkStep step, uint32_t windows_code) {
    return {step, windows_code};
  }

  constexpr bool ok() const { return failed_step == NetworkStep::kNone; }
};

using platform::BestEffort;

}  // namespace mvutils

#endif  // MVUTILS_PLUGIN_NETWORK_NETWORK_STATUS_H_
