#include "app_resolver.h"

namespace mvutils {

// Not built yet: nothing resolves.
ResolvedApp ResolveApp(const std::wstring& /*query*/) { return ResolvedApp(); }

void HandleResolveApp(const flutter::EncodableValue* /*argument*/, MethodResult& result) {
  result.NotImplemented();
}

}  // namespace mvutils
