// Windows SDK constants that mingw-w64's headers lack, defined once here from
// their documented values, under names of our own: the SDK's fwpmu.h declares
// the same identifiers (extern "C", with DEFINE_GUID) and fwpmtypes.h the
// flags (as macros), so a definition under the SDK's name would clash with
// whichever header set does have them.
#ifndef WIN_CONSTANTS_SDK_CONSTANTS_H_
#define WIN_CONSTANTS_SDK_CONSTANTS_H_

#include <windows.h>

namespace win_constants {

// RPC_C_AUTHN_WINNT, the authentication service FwpmEngineOpen0 is given.
inline constexpr UINT32 kRpcAuthnWinNt = 10;

// Windows Filtering Platform identifiers and flags. Each carries the SDK's
// name and, for a GUID, its documented text form; wfp_layout_test pins them.
namespace wfp {

// Layers. The product uses only the IPv4 flow-established layer; the others
// are where other software's filters sit on a real machine.
// FWPM_LAYER_ALE_FLOW_ESTABLISHED_V4 {af80470a-5596-4c13-9992-539e6fe57967}
inline constexpr GUID kLayerAleFlowEstablishedV4 = {
    0xaf80470a, 0x5596, 0x4c13, {0x99, 0x92, 0x53, 0x9e, 0x6f, 0xe5, 0x79, 0x67}};
// FWPM_LAYER_ALE_FLOW_ESTABLISHED_V6 {7021d2b3-dfa4-406e-afeb-6afaf7e70efd}
inline constexpr GUID kLayerAleFlowEstablishedV6 = {
    0x7021d2b3, 0xdfa4, 0x406e, {0xaf, 0xeb, 0x6a, 0xfa, 0xf7, 0xe7, 0x0e, 0xfd}};
// FWPM_LAYER_ALE_AUTH_CONNECT_V4 {c38d57d1-05a7-4c33-904f-7fbceee60e82}
inline constexpr GUID kLayerAleAuthConnectV4 = {
    0xc38d57d1, 0x05a7, 0x4c33, {0x90, 0x4f, 0x7f, 0xbc, 0xee, 0xe6, 0x0e, 0x82}};
// FWPM_LAYER_ALE_AUTH_CONNECT_V6 {4a72393b-319f-44bc-84c3-ba54dcb3b6b4}
inline constexpr GUID kLayerAleAuthConnectV6 = {
    0x4a72393b, 0x319f, 0x44bc, {0x84, 0xc3, 0xba, 0x54, 0xdc, 0xb3, 0xb6, 0xb4}};
// FWPM_LAYER_ALE_AUTH_RECV_ACCEPT_V4 {e1cd9fe7-f4b5-4273-96c0-592e487b8650}
inline constexpr GUID kLayerAleAuthRecvAcceptV4 = {
    0xe1cd9fe7, 0xf4b5, 0x4273, {0x96, 0xc0, 0x59, 0x2e, 0x48, 0x7b, 0x86, 0x50}};
// FWPM_LAYER_ALE_AUTH_RECV_ACCEPT_V6 {a3b42c97-9f04-4672-b87e-cee9c483257f}
inline constexpr GUID kLayerAleAuthRecvAcceptV6 = {
    0xa3b42c97, 0x9f04, 0x4672, {0xb8, 0x7e, 0xce, 0xe9, 0xc4, 0x83, 0x25, 0x7f}};
// Sublayer.
// FWPM_SUBLAYER_UNIVERSAL {eebecc03-ced4-4380-819a-2734397b2b74}
inline constexpr GUID kSublayerUniversal = {
    0xeebecc03, 0xced4, 0x4380, {0x81, 0x9a, 0x27, 0x34, 0x39, 0x7b, 0x2b, 0x74}};
// Conditions.
// FWPM_CONDITION_ALE_APP_ID {d78e1e87-8644-4ea5-9437-d809ecefc971}
inline constexpr GUID kConditionAleAppId = {
    0xd78e1e87, 0x8644, 0x4ea5, {0x94, 0x37, 0xd8, 0x09, 0xec, 0xef, 0xc9, 0x71}};
// FWPM_CONDITION_IP_LOCAL_ADDRESS {d9ee00de-c1ef-4617-bfe3-ffd8f5a08957}
inline constexpr GUID kConditionIpLocalAddress = {
    0xd9ee00de, 0xc1ef, 0x4617, {0xbf, 0xe3, 0xff, 0xd8, 0xf5, 0xa0, 0x89, 0x57}};
// FWPM_CONDITION_IP_REMOTE_ADDRESS {b235ae9a-1d64-49b8-a44c-5ff3d9095045}
inline constexpr GUID kConditionIpRemoteAddress = {
    0xb235ae9a, 0x1d64, 0x49b8, {0xa4, 0x4c, 0x5f, 0xf3, 0xd9, 0x09, 0x50, 0x45}};
// FWPM_CONDITION_IP_LOCAL_INTERFACE {4cd62a49-59c3-4969-b7f3-bda5d32890a4}
inline constexpr GUID kConditionIpLocalInterface = {
    0x4cd62a49, 0x59c3, 0x4969, {0xb7, 0xf3, 0xbd, 0xa5, 0xd3, 0x28, 0x90, 0xa4}};
// FWPM_CONDITION_IP_LOCAL_PORT {0c1ba1af-5765-453f-af22-a8f791ac775b}
inline constexpr GUID kConditionIpLocalPort = {
    0x0c1ba1af, 0x5765, 0x453f, {0xaf, 0x22, 0xa8, 0xf7, 0x91, 0xac, 0x77, 0x5b}};
// FWPM_CONDITION_IP_REMOTE_PORT {c35a604d-d22b-4e1a-91b4-68f674ee674b}
inline constexpr GUID kConditionIpRemotePort = {
    0xc35a604d, 0xd22b, 0x4e1a, {0x91, 0xb4, 0x68, 0xf6, 0x74, 0xee, 0x67, 0x4b}};
// FWPM_CONDITION_IP_PROTOCOL {3971ef2b-623e-4f9a-8cb1-6e79b806b9a7}
inline constexpr GUID kConditionIpProtocol = {
    0x3971ef2b, 0x623e, 0x4f9a, {0x8c, 0xb1, 0x6e, 0x79, 0xb8, 0x06, 0xb9, 0xa7}};
// Flags.
// FWPM_FILTER_FLAG_PERSISTENT: the filter outlives the engine's restart.
inline constexpr UINT32 kFilterFlagPersistent = 0x00000001;
// FWPM_FILTER_FLAG_BOOTTIME: in force at boot, until the engine starts.
inline constexpr UINT32 kFilterFlagBoottime = 0x00000002;
// FWPM_FILTER_FLAG_CLEAR_ACTION_RIGHT: the filter's decision cannot be
// overridden by a lighter sublayer (a "hard" permit).
inline constexpr UINT32 kFilterFlagClearActionRight = 0x00000008;
// FWPM_SUBLAYER_FLAG_PERSISTENT
inline constexpr UINT32 kSublayerFlagPersistent = 0x00000001;
// FWPM_SESSION_FLAG_DYNAMIC: what the session adds ends with it.
inline constexpr UINT32 kSessionFlagDynamic = 0x00000001;

}  // namespace wfp
}  // namespace win_constants

#endif  // WIN_CONSTANTS_SDK_CONSTANTS_H_
