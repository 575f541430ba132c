#include "kill_switch.h"

namespace mvutils {

// Not built yet: answered as not implemented.
void HandleExcludeSelfWfp(const flutter::EncodableValue* /*argument*/, MethodResult& result) {
  result.NotImplemented();
}

void HandleKillSwitchEnable(const flutter::EncodableValue* /*argument*/, MethodResult& result) {
  result.NotImplemented();
}

void HandleKillSwitchDisable(const flutter::EncodableValue* /*argument*/, MethodResult& result) {
  result.NotImplemented();
}

}  // namespace mvutils
