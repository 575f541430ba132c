// Split DNS as an NRPT rule.
#ifndef MVUTILS_PLUGIN_NETWORK_NRPT_RULES_H_
#define MVUTILS_PLUGIN_NETWORK_NRPT_RULES_H_

#include "../method_table.h"

namespace mvutils {

void HandleNrptEnable(const flutter::EncodableValue* argument, MethodResult& result);
void HandleNrptDisable(const flutter::EncodableValue* argument, MethodResult& result);

}  // namespace mvutils

#endif  // MVUTILS_PLUGIN_NETWORK_NRPT_RULES_H_
