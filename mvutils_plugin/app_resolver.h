// Application name or path to executable ("resolveApp").
#ifndef MVUTILS_PLUGIN_APP_RESOLVER_H_
#define MVUTILS_PLUGIN_APP_RESOLVER_H_

#include "method_table.h"

namespace mvutils {

void HandleResolveApp(const flutter::EncodableValue* argument, MethodResult& result);

}  // namespace mvutils

#endif  // MVUTILS_PLUGIN_APP_RESOLVER_H_
