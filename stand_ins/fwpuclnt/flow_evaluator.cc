#include "flow_evaluator.h"

#include <fwpmu.h>
#include <win_constants/sdk_constants.h>

#include <algorithm>
#include <cstring>

namespace wfp_stand_in {

namespace {

bool AddressMatches(const StoredCondition& condition, uint32_t address) {
  if (condition.type == FWP_UINT32) return address == static_cast<uint32_t>(condition.scalar);
  return (address & condition.mask) == (condition.address & condition.mask);
}

bool ConditionHolds(const StoredFilter& filter, const StoredCondition& condition,
                    const WfpStandInFlow& flow, const std::wstring& app_id) {
  if (condition.match_type != FWP_MATCH_EQUAL) return false;
  const GUID& field = condition.field;
  if (field == FWPM_CONDITION_ALE_APP_ID) {
    if (app_id.empty()) return false;
    size_t bytes = (app_id.size() + 1) * sizeof(wchar_t);
    return condition.blob_size == bytes &&
           std::memcmp(filter.pool + condition.blob_offset, app_id.c_str(), bytes) == 0;
  }
  if (field == FWPM_CONDITION_IP_REMOTE_ADDRESS)
    return AddressMatches(condition, flow.remote_address);
  if (field == FWPM_CONDITION_IP_LOCAL_ADDRESS)
    return AddressMatches(condition, flow.local_address);
  if (field == FWPM_CONDITION_IP_LOCAL_INTERFACE) return condition.scalar == flow.local_interface;
  if (field == FWPM_CONDITION_IP_REMOTE_PORT) return condition.scalar == flow.remote_port;
  if (field == FWPM_CONDITION_IP_PROTOCOL) return condition.scalar == flow.protocol;
  return false;
}

}  // namespace

void EvaluateFlow(const StoreData& store, const WfpStandInFlow& flow, const std::wstring& app_id,
                  WfpStandInVerdict& verdict) {
  const StoredFilter* decider = nullptr;
  for (uint64_t slot = 0; slot < store.slots_used; ++slot) {
    const StoredFilter& filter = store.filters[slot];
    if (filter.id == 0 || filter.layer != FWPM_LAYER_ALE_FLOW_ESTABLISHED_V4 ||
        filter.sublayer != FWPM_SUBLAYER_UNIVERSAL) {
      continue;
    }
    bool holds = true;
    for (uint32_t c = 0; c < filter.num_conditions && holds; ++c) {
      holds = ConditionHolds(filter, filter.conditions[c], flow, app_id);
    }
    if (!holds) continue;
    if (decider == nullptr || filter.effective_weight > decider->effective_weight ||
        (filter.effective_weight == decider->effective_weight &&
         filter.action == FWP_ACTION_BLOCK)) {
      decider = &filter;
    }
  }
  std::memset(&verdict, 0, sizeof(verdict));
  verdict.permitted = decider == nullptr || decider->action == FWP_ACTION_PERMIT;
  if (decider == nullptr) return;
  verdict.filter_id = decider->id;
  size_t length = std::min<size_t>(decider->name_length, std::size(verdict.filter_name) - 1);
  std::memcpy(verdict.filter_name, decider->pool + decider->name_offset, length * sizeof(wchar_t));
}

}  // namespace wfp_stand_in
