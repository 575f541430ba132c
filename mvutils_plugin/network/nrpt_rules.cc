#include "nrpt_rules.h"

namespace mvutils {

// Not built yet: answered as not implemented.
void HandleNrptEnable(const flutter::EncodableValue* /*argument*/, MethodResult& result) {
  result.NotImplemented();
}

void HandleNrptDisable(const flutter::EncodableValue* /*argument*/, MethodResult& result) {
  result.NotImplemented();
}

}  // namespace mvutils
