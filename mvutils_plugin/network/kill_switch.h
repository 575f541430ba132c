// Kill switch and split tunnel as WFP filters.
#ifndef MVUTILS_PLUGIN_NETWORK_KILL_SWITCH_H_
#define MVUTILS_PLUGIN_NETWORK_KILL_SWITCH_H_

#include "../method_table.h"

namespace mvutils {

void HandleExcludeSelfWfp(const flutter::EncodableValue* argument, MethodResult& result);
void HandleKillSwitchEnable(const flutter::EncodableValue* argument, MethodResult& result);
void HandleKillSwitchDisable(const flutter::EncodableValue* argument, MethodResult& result);

}  // namespace mvutils

#endif  // MVUTILS_PLUGIN_NETWORK_KILL_SWITCH_H_
