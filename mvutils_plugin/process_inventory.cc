#include "process_inventory.h"

namespace mvutils {

// Not built yet: answered as not implemented.
void HandleGetProcessList(const flutter::EncodableValue* /*argument*/, MethodResult& result) {
  result.NotImplemented();
}

}  // namespace mvutils
