#include "channel_entries.h"

#include "edgedock_plugin.h"

namespace edgedock {

Outcome HandleEnableSnapping(EdgedockPlugin& plugin, const flutter::EncodableValue* /*argument*/,
                             EntryProgress& /*progress*/) {
  plugin.StartSnapping();
  return Outcome::Done();
}

Outcome HandleDisableSnapping(EdgedockPlugin& plugin, const flutter::EncodableValue* /*argument*/,
                              EntryProgress& /*progress*/) {
  plugin.StopSnapping();
  return Outcome::Done();
}

}  // namespace edgedock
