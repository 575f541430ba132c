// Running applications ("getProcessList").
#ifndef MVUTILS_PLUGIN_PROCESS_INVENTORY_H_
#define MVUTILS_PLUGIN_PROCESS_INVENTORY_H_

#include "method_table.h"

namespace mvutils {

void HandleGetProcessList(const flutter::EncodableValue* argument, MethodResult& result);

}  // namespace mvutils

#endif  // MVUTILS_PLUGIN_PROCESS_INVENTORY_H_
