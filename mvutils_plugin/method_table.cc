#include "method_table.h"

#include <cstring>
#include <iterator>

#include "app_resolver.h"
#include "icon_encoder.h"
#include "network/kill_switch.h"
#include "network/nrpt_rules.h"
#include "process_inventory.h"
#include "region.h"

namespace mvutils {

namespace {

// Tested in this order; the first equal name wins.
constexpr MethodEntry kMethodTable[] = {
    {"getProcessList", HandleGetProcessList},
    {"getProcessIcon", HandleGetProcessIcon},
    {"resolveApp", HandleResolveApp},
    {"excludeSelfWFP", HandleExcludeSelfWfp},
    {"killSwitchEnable", HandleKillSwitchEnable},
    {"nrptEnable", HandleNrptEnable},
    {"nrptDisable", HandleNrptDisable},
    {"killSwitchDisable", HandleKillSwitchDisable},
    {"getRegionCountry", HandleGetRegionCountry},
};

}  // namespace

const MethodEntry* FindMethodEntry(const std::string& method_name) {
  for (const MethodEntry& entry : kMethodTable) {
    // Whole names only: a name with an embedded NUL matches nothing.
    if (method_name.size() == std::strlen(entry.name) &&
        method_name.compare(0, method_name.size(), entry.name) == 0) {
      return &entry;
    }
  }
  return nullptr;
}

}  // namespace mvutils
