// An executable's icon as base64 PNG text ("getProcessIcon").
#ifndef MVUTILS_PLUGIN_ICON_ENCODER_H_
#define MVUTILS_PLUGIN_ICON_ENCODER_H_

#include "method_table.h"

namespace mvutils {

void HandleGetProcessIcon(const flutter::EncodableValue* argument, MethodResult& result);

}  // namespace mvutils

#endif  // MVUTILS_PLUGIN_ICON_ENCODER_H_
