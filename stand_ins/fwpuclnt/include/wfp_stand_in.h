// What the stand-in filtering engine (our fwpuclnt.dll) offers beyond the
// WFP management API: an engine restart, the accounting of what clients hold,
// fault injection and a flow evaluator. Used by tests and the filters tool.
#ifndef STAND_INS_FWPUCLNT_INCLUDE_WFP_STAND_IN_H_
#define STAND_INS_FWPUCLNT_INCLUDE_WFP_STAND_IN_H_

#include <windows.h>

#include <stdint.h>

#ifdef WFP_STAND_IN_IMPLEMENTATION
#define WFP_STAND_IN_EXPORT __declspec(dllexport)
#else
#define WFP_STAND_IN_EXPORT __declspec(dllimport)
#endif

#ifdef __cplusplus
extern "C" {
#endif

// The engine calls that are counted and can be made to fail.
enum WfpStandInFunction {
  kWfpEngineOpen = 0,
  kWfpEngineClose,
  kWfpFilterAdd,
  kWfpFilterCreateEnumHandle,
  kWfpFilterEnum,
  kWfpFilterDeleteById,
  kWfpFilterDestroyEnumHandle,
  kWfpGetAppIdFromFileName,
  kWfpFreeMemory,
  kWfpSubLayerAdd,
  kWfpSubLayerDeleteByKey,
  kWfpSubLayerGetByKey,
  kWfpSubLayerCreateEnumHandle,
  kWfpSubLayerEnum,
  kWfpSubLayerDestroyEnumHandle,
  kWfpFunctionCount
};

// Shared by every process of the Wine prefix since the last restart.
struct WfpStandInAccounting {
  int64_t open_engines;    // engine handles opened and not closed
  int64_t open_enums;      // enumeration handles created and not destroyed
  int64_t open_blocks;     // memory blocks handed out and not freed
  int64_t invalid_frees;   // FwpmFreeMemory0 of a block not handed out
  int64_t filter_count;    // filters in the engine
  int64_t sublayer_count;  // sublayers in the engine, the built-in one included
  uint64_t calls[kWfpFunctionCount];
};

// Where the engine's policy stood: the number of filter changes at each
// layer where an outbound ALE flow is authorized, since the last restart.
struct WfpStandInPolicyStamp {
  uint64_t generation;  // restarts of the engine
  uint64_t auth_connect_v4_changes;
  uint64_t auth_connect_v6_changes;
};

enum WfpStandInFamily { kWfpStandInIpv4 = 0, kWfpStandInIpv6 = 1 };

// One outbound flow for the evaluator. Addresses and ports in host byte
// order.
struct WfpStandInFlow {
  const wchar_t* app_path;   // the application's file; null: none known
  uint8_t protocol;          // 6 TCP, 17 UDP, 1 ICMP
  uint32_t remote_address;   // IPv4 only
  uint16_t remote_port;      // 0 for protocols without ports
  uint32_t local_address;    // IPv4 only
  uint64_t local_interface;  // NET_LUID value
  uint16_t local_port;
  uint32_t family;  // WfpStandInFamily; IPv6 flows meet the IPv6 layers
  // IPv6 only, network order. No filter reads it: the IPv6 layers accept no
  // address condition.
  uint8_t remote_address6[16];
  // Non-null: the flow was opened, and permitted, when the policy stood at
  // this stamp; what counts is what the engine does with its later packets.
  const WfpStandInPolicyStamp* opened_at;
  // Evaluates the window of the last restart between the TCP/IP stack's
  // start and the engine's, when only boot-time filters act.
  BOOL at_boot;
};

// When a decision takes effect for the flow.
enum WfpStandInApplies {
  kWfpNoFilterApplies = 0,    // no filter matched at any layer: the flow passes
  kWfpFromFirstPacket = 1,    // before anything of the flow leaves
  kWfpAfterHandshake = 2,     // TCP at ALE_FLOW_ESTABLISHED: the handshake has left
  kWfpExistingFlowKept = 3,   // an existing flow, not re-authorized: its packets pass
  kWfpAtReauthorization = 4,  // an existing flow, re-authorized at its next packet
};

struct WfpStandInVerdict {
  BOOL permitted;
  // The deciding filter: the block that stopped the flow, or the permit that
  // let it pass the last layer with a matching filter. 0 when none matched.
  uint64_t filter_id;
  wchar_t filter_name[512];
  GUID layer;        // of the deciding filter
  GUID sublayer;     // of the deciding filter
  BOOL hard;         // a lighter sublayer could not override the decision
  uint32_t applies;  // WfpStandInApplies
};

// Filters that an engine restart took away, kept and let act.
struct WfpStandInRestartReport {
  int64_t static_filters_removed;
  int64_t dynamic_filters_removed;
  int64_t persistent_filters_kept;
  int64_t boottime_filters_until_start;  // acted at boot, removed when the engine started
  int64_t sublayers_removed;
  int64_t sublayers_kept;  // persistent and built-in
};

// An engine restart (a reboot): static and dynamic filters and sublayers go,
// persistent ones come back, boot-time filters act at boot and go when the
// engine has started; every open handle becomes invalid, the accounting, call
// counts and faults start again. report may be null.
WFP_STAND_IN_EXPORT DWORD WINAPI WfpStandInRestart(void);
WFP_STAND_IN_EXPORT DWORD WINAPI WfpStandInRestartWithReport(WfpStandInRestartReport* report);

// Where the policy stands now, for a flow that opens now (opened_at).
WFP_STAND_IN_EXPORT DWORD WINAPI WfpStandInGetPolicyStamp(WfpStandInPolicyStamp* stamp);

WFP_STAND_IN_EXPORT DWORD WINAPI WfpStandInGetAccounting(WfpStandInAccounting* accounting);

// The nth call (1 = the next one) of function from now on fails with code.
// nth 0 removes the fault of that function. One fault per function.
WFP_STAND_IN_EXPORT DWORD WINAPI WfpStandInSetFault(WfpStandInFunction function, uint32_t nth,
                                                    DWORD code);
WFP_STAND_IN_EXPORT DWORD WINAPI WfpStandInClearFaults(void);

// Permit or block as the engine arbitrates an outbound flow at the ALE layers
// it passes, AUTH_CONNECT and then FLOW_ESTABLISHED of its family; a block at
// either stops it (there is no arbitration across layers). Within a layer the
// sublayers are walked in weight order, heaviest first; in each, the heaviest
// matching filter decides (a block wins a tie). The walk carries the current
// action and its write right: a soft permit is taken over by a block or a hard
// permit (FWPM_FILTER_FLAG_CLEAR_ACTION_RIGHT) of a lighter sublayer, a hard
// permit or a block is kept. Nothing matching permits. An existing flow is
// re-authorized only at AUTH_CONNECT, and only after a filter change there.
WFP_STAND_IN_EXPORT DWORD WINAPI WfpStandInEvaluateFlow(const WfpStandInFlow* flow,
                                                        WfpStandInVerdict* verdict);

#ifdef __cplusplus
}  // extern "C"
#endif

#endif  // STAND_INS_FWPUCLNT_INCLUDE_WFP_STAND_IN_H_
