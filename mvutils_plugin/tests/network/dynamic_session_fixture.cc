// Opens a dynamic engine session, adds one permit in it and ends without
// closing the session, as a client that crashes would. Exit code 0 when the
// filter was added.
#include <windows.h>

#include <fwpmu.h>
#include <win_constants/sdk_constants.h>

#include <string>

namespace wfp = win_constants::wfp;

int wmain() {
  FWPM_SESSION0 session{};
  session.flags = wfp::kSessionFlagDynamic;
  HANDLE engine = nullptr;
  if (FwpmEngineOpen0(nullptr, win_constants::kRpcAuthnWinNt, nullptr, &session, &engine) != 0)
    return 1;
  std::wstring name = L"Dynamic session fixture permit";
  FWPM_FILTER_CONDITION0 condition{};
  condition.fieldKey = wfp::kConditionIpRemotePort;
  condition.matchType = FWP_MATCH_EQUAL;
  condition.conditionValue.type = FWP_UINT16;
  condition.conditionValue.uint16 = 9;
  FWPM_FILTER0 filter{};
  filter.displayData.name = name.data();
  filter.layerKey = wfp::kLayerAleFlowEstablishedV4;
  filter.numFilterConditions = 1;
  filter.filterCondition = &condition;
  filter.action.type = FWP_ACTION_PERMIT;
  if (FwpmFilterAdd0(engine, &filter, nullptr, nullptr) != 0) return 2;
  ExitProcess(0);
}
