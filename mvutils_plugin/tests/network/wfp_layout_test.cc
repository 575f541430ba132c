// The WFP identifiers and records that the client fills, pinned to their
// documented values rather than to the header that the client and the
// stand-in engine share: a wrong value there would pass every other test.
//
// GUIDs: the text forms of the Windows SDK's fwpmu.h. Layouts: the 64-bit
// offsets that follow from the documented C declarations (fwptypes.h,
// fwpmtypes.h), worked out by hand below.
#include <windows.h>
#include <rpc.h>

#include <fwpmu.h>

#include <gtest/gtest.h>
#include <win_constants/sdk_constants.h>

#include <cstddef>
#include <cstring>
#include <string>

namespace wfp = win_constants::wfp;

namespace mvutils_test {
namespace {

// typedef struct FWP_BYTE_BLOB_ { UINT32 size; UINT8 *data; } FWP_BYTE_BLOB;
static_assert(sizeof(FWP_BYTE_BLOB) == 16);
static_assert(offsetof(FWP_BYTE_BLOB, size) == 0);
static_assert(offsetof(FWP_BYTE_BLOB, data) == 8);

// typedef struct FWP_V4_ADDR_AND_MASK_ { UINT32 addr; UINT32 mask; } ...;
static_assert(sizeof(FWP_V4_ADDR_AND_MASK) == 8);
static_assert(offsetof(FWP_V4_ADDR_AND_MASK, addr) == 0);
static_assert(offsetof(FWP_V4_ADDR_AND_MASK, mask) == 4);

// typedef struct FWP_VALUE0_ { FWP_DATA_TYPE type; union { UINT8 uint8; ...
// UINT64 *uint64; ... FWP_BYTE_BLOB *byteBlob; ... }; } FWP_VALUE0;
// The union holds pointers, so it is 8 bytes aligned to 8, after the 4-byte
// enumeration.
static_assert(sizeof(FWP_VALUE0) == 16);
static_assert(offsetof(FWP_VALUE0, type) == 0);
static_assert(offsetof(FWP_VALUE0, uint8) == 8);
static_assert(offsetof(FWP_VALUE0, uint64) == 8);
static_assert(offsetof(FWP_VALUE0, byteBlob) == 8);
// FWP_CONDITION_VALUE0 has the same shape, with v4AddrMask in the union.
static_assert(sizeof(FWP_CONDITION_VALUE0) == 16);
static_assert(offsetof(FWP_CONDITION_VALUE0, type) == 0);
static_assert(offsetof(FWP_CONDITION_VALUE0, uint16) == 8);
static_assert(offsetof(FWP_CONDITION_VALUE0, v4AddrMask) == 8);

// typedef struct FWPM_FILTER_CONDITION0_ { GUID fieldKey;
// FWP_MATCH_TYPE matchType; FWP_CONDITION_VALUE0 conditionValue; } ...;
static_assert(sizeof(FWPM_FILTER_CONDITION0) == 40);
static_assert(offsetof(FWPM_FILTER_CONDITION0, fieldKey) == 0);
static_assert(offsetof(FWPM_FILTER_CONDITION0, matchType) == 16);
static_assert(offsetof(FWPM_FILTER_CONDITION0, conditionValue) == 24);

// typedef struct FWPM_DISPLAY_DATA0_ { wchar_t *name; wchar_t *description; }
static_assert(sizeof(FWPM_DISPLAY_DATA0) == 16);
// typedef struct FWPM_ACTION0_ { FWP_ACTION_TYPE type;
// union { GUID filterType; GUID calloutKey; }; } FWPM_ACTION0;
static_assert(sizeof(FWPM_ACTION0) == 20);

// typedef struct FWPM_FILTER0_ {
//   GUID filterKey;                          //   0
//   FWPM_DISPLAY_DATA0 displayData;          //  16
//   UINT32 flags;                            //  32
//   GUID *providerKey;                       //  40
//   FWP_BYTE_BLOB providerData;              //  48
//   GUID layerKey;                           //  64
//   GUID subLayerKey;                        //  80
//   FWP_VALUE0 weight;                       //  96
//   UINT32 numFilterConditions;              // 112
//   FWPM_FILTER_CONDITION0 *filterCondition; // 120
//   FWPM_ACTION0 action;                     // 128, 20 bytes
//   union { UINT64 rawContext; GUID providerContextKey; };  // 152
//   GUID *reserved;                          // 168
//   UINT64 filterId;                         // 176
//   FWP_VALUE0 effectiveWeight;              // 184
// } FWPM_FILTER0;                            // 200
static_assert(sizeof(FWPM_FILTER0) == 200);
static_assert(offsetof(FWPM_FILTER0, filterKey) == 0);
static_assert(offsetof(FWPM_FILTER0, displayData) == 16);
static_assert(offsetof(FWPM_FILTER0, flags) == 32);
static_assert(offsetof(FWPM_FILTER0, providerKey) == 40);
static_assert(offsetof(FWPM_FILTER0, providerData) == 48);
static_assert(offsetof(FWPM_FILTER0, layerKey) == 64);
static_assert(offsetof(FWPM_FILTER0, subLayerKey) == 80);
static_assert(offsetof(FWPM_FILTER0, weight) == 96);
static_assert(offsetof(FWPM_FILTER0, numFilterConditions) == 112);
static_assert(offsetof(FWPM_FILTER0, filterCondition) == 120);
static_assert(offsetof(FWPM_FILTER0, action) == 128);
static_assert(offsetof(FWPM_FILTER0, rawContext) == 152);
static_assert(offsetof(FWPM_FILTER0, reserved) == 168);
static_assert(offsetof(FWPM_FILTER0, filterId) == 176);
static_assert(offsetof(FWPM_FILTER0, effectiveWeight) == 184);

// typedef struct FWPM_SUBLAYER0_ { GUID subLayerKey;            //  0
//   FWPM_DISPLAY_DATA0 displayData; UINT32 flags;                // 16, 32
//   GUID *providerKey; FWP_BYTE_BLOB providerData;               // 40, 48
//   UINT16 weight; } FWPM_SUBLAYER0;                             // 64; 72
// mingw-w64 declares flags as UINT16; the offsets are the same, and only the
// low bits carry flags.
static_assert(sizeof(FWPM_SUBLAYER0) == 72);
static_assert(offsetof(FWPM_SUBLAYER0, displayData) == 16);
static_assert(offsetof(FWPM_SUBLAYER0, flags) == 32);
static_assert(offsetof(FWPM_SUBLAYER0, providerKey) == 40);
static_assert(offsetof(FWPM_SUBLAYER0, providerData) == 48);
static_assert(offsetof(FWPM_SUBLAYER0, weight) == 64);

// The values the client writes into those records.
static_assert(FWP_MATCH_EQUAL == 0);
static_assert(FWP_EMPTY == 0 && FWP_UINT8 == 1 && FWP_UINT16 == 2 && FWP_UINT32 == 3 &&
              FWP_UINT64 == 4);
static_assert(FWP_BYTE_BLOB_TYPE == 12);
static_assert(FWP_V4_ADDR_MASK == 0x100);
static_assert(FWP_ACTION_BLOCK == 0x1001 && FWP_ACTION_PERMIT == 0x1002);
static_assert(wfp::kFilterFlagPersistent == 0x1 && wfp::kFilterFlagBoottime == 0x2 &&
              wfp::kFilterFlagClearActionRight == 0x8);
static_assert(wfp::kSublayerFlagPersistent == 0x1 && wfp::kSessionFlagDynamic == 0x1);
static_assert(win_constants::kRpcAuthnWinNt == 10);  // RPC_C_AUTHN_WINNT

struct DocumentedGuid {
  const char* name;
  const GUID* ours;
  const wchar_t* text;  // as fwpmu.h of the Windows SDK writes it
};
constexpr DocumentedGuid kDocumentedGuids[] = {
    {"FWPM_LAYER_ALE_FLOW_ESTABLISHED_V4", &wfp::kLayerAleFlowEstablishedV4,
     L"af80470a-5596-4c13-9992-539e6fe57967"},
    {"FWPM_LAYER_ALE_FLOW_ESTABLISHED_V6", &wfp::kLayerAleFlowEstablishedV6,
     L"7021d2b3-dfa4-406e-afeb-6afaf7e70efd"},
    {"FWPM_LAYER_ALE_AUTH_CONNECT_V4", &wfp::kLayerAleAuthConnectV4,
     L"c38d57d1-05a7-4c33-904f-7fbceee60e82"},
    {"FWPM_LAYER_ALE_AUTH_CONNECT_V6", &wfp::kLayerAleAuthConnectV6,
     L"4a72393b-319f-44bc-84c3-ba54dcb3b6b4"},
    {"FWPM_LAYER_ALE_AUTH_RECV_ACCEPT_V4", &wfp::kLayerAleAuthRecvAcceptV4,
     L"e1cd9fe7-f4b5-4273-96c0-592e487b8650"},
    {"FWPM_LAYER_ALE_AUTH_RECV_ACCEPT_V6", &wfp::kLayerAleAuthRecvAcceptV6,
     L"a3b42c97-9f04-4672-b87e-cee9c483257f"},
    {"FWPM_SUBLAYER_UNIVERSAL", &wfp::kSublayerUniversal, L"eebecc03-ced4-4380-819a-2734397b2b74"},
    {"FWPM_CONDITION_ALE_APP_ID", &wfp::kConditionAleAppId,
     L"d78e1e87-8644-4ea5-9437-d809ecefc971"},
    {"FWPM_CONDITION_IP_LOCAL_ADDRESS", &wfp::kConditionIpLocalAddress,
     L"d9ee00de-c1ef-4617-bfe3-ffd8f5a08957"},
    {"FWPM_CONDITION_IP_REMOTE_ADDRESS", &wfp::kConditionIpRemoteAddress,
     L"b235ae9a-1d64-49b8-a44c-5ff3d9095045"},
    {"FWPM_CONDITION_IP_LOCAL_INTERFACE", &wfp::kConditionIpLocalInterface,
     L"4cd62a49-59c3-4969-b7f3-bda5d32890a4"},
    {"FWPM_CONDITION_IP_LOCAL_PORT", &wfp::kConditionIpLocalPort,
     L"0c1ba1af-5765-453f-af22-a8f791ac775b"},
    {"FWPM_CONDITION_IP_REMOTE_PORT", &wfp::kConditionIpRemotePort,
     L"c35a604d-d22b-4e1a-91b4-68f674ee674b"},
    {"FWPM_CONDITION_IP_PROTOCOL", &wfp::kConditionIpProtocol,
     L"3971ef2b-623e-4f9a-8cb1-6e79b806b9a7"},
};

TEST(WfpLayoutTest, EveryGuidHasItsDocumentedValue) {
  for (const DocumentedGuid& documented : kDocumentedGuids) {
    SCOPED_TRACE(documented.name);
    std::wstring text = documented.text;
    GUID parsed{};
    ASSERT_EQ(RPC_S_OK, UuidFromStringW(reinterpret_cast<RPC_WSTR>(text.data()), &parsed));
    EXPECT_EQ(0, std::memcmp(&parsed, documented.ours, sizeof(GUID)));
  }
}

}  // namespace
}  // namespace mvutils_test
