// Arbitration of one outbound flow against the engine's filters, as the
// filter engine arbitrates: layer by layer, and within a layer across its
// sublayers.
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
