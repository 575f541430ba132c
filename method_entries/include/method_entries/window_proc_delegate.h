// Registers a plug-in's top-level window-procedure delegate so that a failed
// registration leaves nothing bound. Header-only, with Flutter's types: only
// the plug-ins include it.
#ifndef METHOD_ENTRIES_WINDOW_PROC_DELEGATE_H_
#define METHOD_ENTRIES_WINDOW_PROC_DELEGATE_H_

#include <flutter/plugin_registrar_windows.h>

#include <utility>

namespace method_entries {

// Names a delegate id that no wrapper gives out (they start at 1).
inline constexpr int kNoDelegateId = 0;

// Registers delegate with registrar and returns its id; rethrows what
// registering throws (out of memory) once the wrapper's callback is unbound.
// Flutter's wrapper binds its window-procedure callback in the embedding
// before it stores the first delegate; when storing fails, the callback
// stays bound with no delegate behind it, and nothing would unbind it before
// the wrapper is freed. Unregistering an id that was never given out makes a
// wrapper without delegates unbind it.
template <typename Delegate>
int RegisterWindowProcDelegate(flutter::PluginRegistrarWindows& registrar, Delegate&& delegate) {
  try {
    return registrar.RegisterTopLevelWindowProcDelegate(std::forward<Delegate>(delegate));
  } catch (...) {
    registrar.UnregisterTopLevelWindowProcDelegate(kNoDelegateId);
    throw;
  }
}

}  // namespace method_entries

#endif  // METHOD_ENTRIES_WINDOW_PROC_DELEGATE_H_
