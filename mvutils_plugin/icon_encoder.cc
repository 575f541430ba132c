#include "icon_encoder.h"

namespace mvutils {

// Not built yet: answered as not implemented.
void HandleGetProcessIcon(const flutter::EncodableValue* /*argument*/, MethodResult& result) {
  result.NotImplemented();
}

}  // namespace mvutils
