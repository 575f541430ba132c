#include "flow_evaluator.h"

#include <fwpmu.h>
#include <win_constants/sdk_constants.h>

#include <algorithm>
#include <cstring>
#include <iterator>
#include <vector>

namespace wfp = win_constants::wfp;

namespace wfp_stand_in {

namespace {

// The layers an outbound connection is classified at, in order, for each
// family. There is no arbitration across layers: a block at any of them stops
// the flow.
struct FamilyLayers {
  const GUID* auth_connect;
  const GUID* flow_established;
};
const FamilyLayers kOutboundLayers[] = {
    {&wfp::kLayerAleAuthConnectV4, &wfp::kLayerAleFlowEstablishedV4},
    {&wfp::kLayerAleAuthConnectV6, &wfp::kLayerAleFlowEstablishedV6},
};

constexpr uint8_t kTcp = 6;

bool AddressMatches(const StoredCondition& condition, uint32_t address) {
  if (condition.type == FWP_UINT32) return address == static_cast<uint32_t>(condition.scalar);
  return (address & condition.mask) == (condition.address & condition.mask);
}

bool ConditionHolds(const StoredFilter& filter, const StoredCondition& condition,
                    const WfpStandInFlow& flow, const std::wstring& app_id) {
  if (condition.match_type != FWP_MATCH_EQUAL) return false;
  const GUID& field = condition.field;
  if (field == wfp::kConditionAleAppId) {
    if (app_id.empty()) return false;
    size_t bytes = (app_id.size() + 1) * sizeof(wchar_t);
    return condition.blob_size == bytes &&
           std::memcmp(filter.pool + condition.blob_offset, app_id.c_str(), bytes) == 0;
  }
  // Address conditions exist only at the IPv4 layers (the engine refuses
  // IPv6 values here).
  if (field == wfp::kConditionIpRemoteAddress)
    return flow.family == kWfpStandInIpv4 && AddressMatches(condition, flow.remote_address);
  if (field == wfp::kConditionIpLocalAddress)
    return flow.family == kWfpStandInIpv4 && AddressMatches(condition, flow.local_address);
  if (field == wfp::kConditionIpLocalInterface) return condition.scalar == flow.local_interface;
  if (field == wfp::kConditionIpRemotePort) return condition.scalar == flow.remote_port;
  if (field == wfp::kConditionIpLocalPort) return condition.scalar == flow.local_port;
  if (field == wfp::kConditionIpProtocol) return condition.scalar == flow.protocol;
  return false;
}

// Consecutive conditions on the same field form one group, which holds when
// any of them holds; every group must hold.
bool Matches(const StoredFilter& filter, const WfpStandInFlow& flow, const std::wstring& app_id) {
  uint32_t c = 0;
  while (c < filter.num_conditions) {
    const GUID& field = filter.conditions[c].field;
    bool group_holds = false;
    for (; c < filter.num_conditions && filter.conditions[c].field == field; ++c) {
      group_holds = group_holds || ConditionHolds(filter, filter.conditions[c], flow, app_id);
    }
    if (!group_holds) return false;
  }
  return true;
}

// The filters that act now: those of the running engine, or at boot only the
// boot-time filters of the last restart.
bool Acts(const StoredFilter& filter, const WfpStandInFlow& flow) {
  if (!flow.at_boot) return InRunningEngine(filter);
  return filter.id != 0 && filter.boot_window_only != 0;
}

// Within one sublayer the matching filter of the highest weight decides; a
// block wins a tie.
const StoredFilter* SublayerDecision(const StoreData& store, const GUID& layer,
                                     const GUID& sublayer, const WfpStandInFlow& flow,
                                     const std::wstring& app_id) {
  const StoredFilter* decider = nullptr;
  for (uint64_t slot = 0; slot < store.slots_used; ++slot) {
    const StoredFilter& filter = store.filters[slot];
    if (!Acts(filter, flow) || filter.layer != layer || filter.sublayer != sublayer) continue;
    if (!Matches(filter, flow, app_id)) continue;
    if (decider == nullptr || filter.effective_weight > decider->effective_weight ||
        (filter.effective_weight == decider->effective_weight &&
         filter.action == FWP_ACTION_BLOCK)) {
      decider = &filter;
    }
  }
  return decider;
}

// A filter's block is always hard; its permit is soft unless the filter clears
// the action right.
bool IsHard(const StoredFilter& filter) {
  return filter.action == FWP_ACTION_BLOCK ||
         (filter.flags & wfp::kFilterFlagClearActionRight) != 0;
}

// Arbitration across the sublayers of one layer, heaviest first, carrying the
// current action and its write right: while the action is a soft permit, a
// lighter sublayer's block or hard permit takes over; a hard permit or a
// block is kept, and a block ends the walk. Null when no filter of the layer
// matched.
const StoredFilter* LayerDecision(const StoreData& store, const GUID& layer,
                                  const WfpStandInFlow& flow, const std::wstring& app_id) {
  std::vector<const StoredSublayer*> order;
  for (const StoredSublayer& sublayer : store.sublayers) {
    if (sublayer.in_use != 0) order.push_back(&sublayer);
  }
  std::stable_sort(
      order.begin(), order.end(),
      [](const StoredSublayer* a, const StoredSublayer* b) { return a->weight > b->weight; });
  const StoredFilter* decision = nullptr;
  for (const StoredSublayer* sublayer : order) {
    const StoredFilter* filter = SublayerDecision(store, layer, sublayer->key, flow, app_id);
    if (filter == nullptr) continue;
    if (decision == nullptr || (!IsHard(*decision) && IsHard(*filter))) decision = filter;
    if (decision->action == FWP_ACTION_BLOCK) break;
  }
  return decision;
}

void Describe(const StoredFilter* decider, uint32_t applies, WfpStandInVerdict& verdict) {
  std::memset(&verdict, 0, sizeof(verdict));
  verdict.permitted = decider == nullptr || decider->action == FWP_ACTION_PERMIT;
  verdict.applies = applies;
  if (decider == nullptr) return;
  verdict.filter_id = decider->id;
  size_t length = std::min<size_t>(decider->name_length, std::size(verdict.filter_name) - 1);
  std::memcpy(verdict.filter_name, decider->pool + decider->name_offset, length * sizeof(wchar_t));
  verdict.layer = decider->layer;
  verdict.sublayer = decider->sublayer;
  verdict.hard = IsHard(*decider);
}

}  // namespace

void EvaluateFlow(const StoreData& store, const WfpStandInFlow& flow, const std::wstring& app_id,
                  WfpStandInVerdict& verdict) {
  // Indexes kOutboundLayers and the store's connect_changes: 0 IPv4, 1 IPv6.
  const size_t family = flow.family == kWfpStandInIpv6 ? 1 : 0;
  const FamilyLayers& layers = kOutboundLayers[family];
  if (flow.opened_at != nullptr) {
    // The ALE flow was authorized when it opened; its later packets pass
    // unless a filter change at AUTH_CONNECT, where it was authorized, makes
    // the engine re-authorize it there. FLOW_ESTABLISHED is never met again.
    uint64_t then = family == 1 ? flow.opened_at->auth_connect_v6_changes
                                : flow.opened_at->auth_connect_v4_changes;
    uint64_t now = store.connect_changes[family];
    if (then == now) {
      Describe(nullptr, kWfpExistingFlowKept, verdict);
      return;
    }
    Describe(LayerDecision(store, *layers.auth_connect, flow, app_id), kWfpAtReauthorization,
             verdict);
    return;
  }
  const StoredFilter* decider = LayerDecision(store, *layers.auth_connect, flow, app_id);
  if (decider != nullptr && decider->action == FWP_ACTION_BLOCK) {
    Describe(decider, kWfpFromFirstPacket, verdict);
    return;
  }
  // FLOW_ESTABLISHED is met after the TCP handshake, and for other protocols
  // right after AUTH_CONNECT, before the first packet leaves.
  const StoredFilter* established = LayerDecision(store, *layers.flow_established, flow, app_id);
  if (established != nullptr) decider = established;
  bool late =
      established != nullptr && established->action == FWP_ACTION_BLOCK && flow.protocol == kTcp;
  Describe(decider,
           decider == nullptr ? kWfpNoFilterApplies
           : late             ? kWfpAfterHandshake
                              : kWfpFromFirstPacket,
           verdict);
}

}  // namespace wfp_stand_in
