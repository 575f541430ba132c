// Arbitration of one IPv4 flow against the filters of the universal
// sublayer at the flow-established layer.
#ifndef STAND_INS_FWPUCLNT_FLOW_EVALUATOR_H_
#define STAND_INS_FWPUCLNT_FLOW_EVALUATOR_H_

#include <string>

#include "filter_store.h"
#include "include/wfp_stand_in.h"

namespace wfp_stand_in {

// app_id: the flow application's identifier bytes (empty: none known).
void EvaluateFlow(const StoreData& store, const WfpStandInFlow& flow, const std::wstring& app_id,
                  WfpStandInVerdict& verdict);

}  // namespace wfp_stand_in

#endif  // STAND_INS_FWPUCLNT_FLOW_EVALUATOR_H_
