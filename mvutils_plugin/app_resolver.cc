#include "app_resolver.h"

namespace mvutils {

// Not built yet: answered as not implemented.
void HandleResolveApp(const flutter::EncodableValue* /*argument*/, MethodResult& result) {
  result.NotImplemented();
}

}  // namespace mvutils
