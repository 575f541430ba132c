#include "seed_filters.h"

#include <fwpmu.h>
#include <win_constants/sdk_constants.h>

#include <cstdint>
#include <cwctype>
#include <iterator>
#include <string>
#include <vector>

namespace wfp = win_constants::wfp;

namespace wfp_filters {

namespace {

// Keys: {5eedNNNN-5b1a-...} for sublayers, {5eedNNNN-f117-...} for filters.
GUID SeedKey(uint16_t kind, uint32_t index) {
  return {0x5eed0000u + index, kind, 0x4000, {0x80, 0x00, 's', 'e', 'e', 'd', 0, 0}};
}
constexpr uint16_t kSublayerKind = 0x5b1a;
constexpr uint16_t kFilterKind = 0xf117;

struct SeedSublayer {
  const wchar_t* name;
  const wchar_t* description;
  uint16_t weight;
  bool persistent;
};

// Heavier and lighter than the universal sublayer (0x8000), one of the same
// weight, and one named like ours.
enum SublayerIndex { kContoso, kFabrikam, kNorthwind, kLegacyMirovel, kUniversal };
constexpr SeedSublayer kSublayers[] = {
    {L"Contoso Endpoint Shield", L"Host intrusion prevention", 0xF000, true},
    {L"Fabrikam Secure Tunnel", L"Split tunnel of another VPN client", 0x9000, false},
    {L"Northwind Parental Filter", nullptr, 0x2000, false},
    {L"Mirovel V2 sublayer of an older build", nullptr, 0x8000, false},
};

// Ports and addresses that no evaluated flow of the tests uses.
constexpr uint16_t kQuietPorts[] = {23,  69,  111, 135,  137,  138,  139,  161,   389,
                                    512, 513, 514, 1900, 3702, 5355, 6667, 11211, 27017};
constexpr uint16_t kAdminPorts[] = {3389, 5985, 5986};

enum class Condition {
  kNone,
  kRemotePort,       // a quiet port
  kLocalPort,        // a quiet port
  kAdminPort,        // remote, a remote-administration port
  kRemoteHost,       // 198.51.100.n/32
  kTcpToTestNet,     // protocol 6 and 192.0.2.0/24
  kApp,              // the family's application n
  kAppAnyPort443,    // the family's application n, remote port 443
  kProtocolAndPort,  // UDP and a quiet port (the IPv6 layers)
};

enum class Weight { kEmpty, kRange, kExact };

struct Family {
  SublayerIndex sublayer;
  const GUID* layer;
  const wchar_t* vendor;  // name prefix and application folder
  bool block;
  uint32_t flags;
  Weight weight;
  Condition condition;
  int count;
};

const Family kFamilies[] = {
    {kContoso, &wfp::kLayerAleAuthConnectV4, L"Contoso Endpoint Shield", true,
     wfp::kFilterFlagPersistent, Weight::kExact, Condition::kRemotePort, 40},
    {kContoso, &wfp::kLayerAleAuthRecvAcceptV4, L"Contoso Endpoint Shield", true,
     wfp::kFilterFlagPersistent, Weight::kRange, Condition::kLocalPort, 30},
    // Remote administration stays open whatever a lighter sublayer says.
    {kContoso, &wfp::kLayerAleFlowEstablishedV4, L"Contoso Endpoint Shield", false,
     wfp::kFilterFlagClearActionRight, Weight::kExact, Condition::kAdminPort, 3},
    {kContoso, &wfp::kLayerAleFlowEstablishedV4, L"Contoso Endpoint Shield", false,
     wfp::kFilterFlagClearActionRight, Weight::kExact, Condition::kApp, 6},
    {kFabrikam, &wfp::kLayerAleFlowEstablishedV4, L"Fabrikam Secure Tunnel", false, 0,
     Weight::kExact, Condition::kAppAnyPort443, 30},
    {kFabrikam, &wfp::kLayerAleFlowEstablishedV4, L"Fabrikam Secure Tunnel", true, 0,
     Weight::kEmpty, Condition::kRemoteHost, 30},
    {kFabrikam, &wfp::kLayerAleAuthConnectV6, L"Fabrikam Secure Tunnel", false, 0, Weight::kRange,
     Condition::kApp, 20},
    {kFabrikam, &wfp::kLayerAleAuthConnectV6, L"Fabrikam Secure Tunnel", true, 0, Weight::kExact,
     Condition::kProtocolAndPort, 10},
    {kNorthwind, &wfp::kLayerAleAuthConnectV4, L"Northwind Parental Filter", true, 0,
     Weight::kRange, Condition::kTcpToTestNet, 40},
    {kNorthwind, &wfp::kLayerAleFlowEstablishedV6, L"Northwind Parental Filter", false, 0,
     Weight::kEmpty, Condition::kApp, 20},
    {kUniversal, &wfp::kLayerAleFlowEstablishedV4, L"Litware Backup", false, 0, Weight::kExact,
     Condition::kApp, 40},
    {kUniversal, &wfp::kLayerAleFlowEstablishedV4, L"Litware Backup", true, 0, Weight::kExact,
     Condition::kRemotePort, 20},
    {kUniversal, &wfp::kLayerAleAuthRecvAcceptV4, L"Litware Backup", false, 0, Weight::kRange,
     Condition::kLocalPort, 20},
};

// Names that a delete walk of ours must leave alone: in the universal sublayer
// they differ from our prefix ("Mirovel V2 ", case respected); in another
// sublayer even our exact names are someone else's.
struct Named {
  SublayerIndex sublayer;
  const wchar_t* name;
  bool block;
  Condition condition;
};
constexpr Named kNamedLikeOurs[] = {
    {kUniversal, L"mirovel v2 allow self", false, Condition::kApp},
    {kUniversal, L"MIROVEL V2 Block Protocol TCP", true, Condition::kTcpToTestNet},
    {kUniversal, L"Mirovel v2 Allow IP 10.0.0.0/8", false, Condition::kRemotePort},
    {kUniversal, L"Mirovel V2", false, Condition::kRemotePort},
    {kUniversal, L"Mirovel V2Allow Self", false, Condition::kApp},
    {kUniversal, L" Mirovel V2 Allow Self", false, Condition::kApp},
    {kUniversal, L"", false, Condition::kRemotePort},
    {kLegacyMirovel, L"Mirovel V2 Allow Self", false, Condition::kApp},
    {kLegacyMirovel, L"Mirovel V2 Block Protocol TCP", true, Condition::kTcpToTestNet},
    {kLegacyMirovel, L"Mirovel V2 Allow Port 53", false, Condition::kRemotePort},
    {kFabrikam, L"Mirovel V2 Allow Self", false, Condition::kApp},
    {kContoso, L"Mirovel V2 Block Protocol UDP", true, Condition::kRemotePort},
};

// One filter being built, with the values its record points at.
class SeedFilter {
 public:
  SeedFilter(const GUID& key, const GUID& layer, const GUID& sublayer, bool block, uint32_t flags) {
    filter_.filterKey = key;
    filter_.flags = flags;
    filter_.layerKey = layer;
    filter_.subLayerKey = sublayer;
    filter_.action.type = block ? FWP_ACTION_BLOCK : FWP_ACTION_PERMIT;
  }
  void SetName(std::wstring name) { name_ = std::move(name); }
  void SetWeight(Weight kind, uint32_t index) {
    switch (kind) {
      case Weight::kEmpty:
        filter_.weight.type = FWP_EMPTY;
        break;
      case Weight::kRange:
        filter_.weight.type = FWP_UINT8;
        filter_.weight.uint8 = static_cast<UINT8>(index % 16);
        break;
      case Weight::kExact:
        weight_ = 100 + 7 * uint64_t{index};
        filter_.weight.type = FWP_UINT64;
        filter_.weight.uint64 = &weight_;
        break;
    }
  }
  void AddPort(const GUID& field, uint16_t port) {
    Add(field, FWP_UINT16).conditionValue.uint16 = port;
  }
  void AddProtocol(uint8_t protocol) {
    Add(wfp::kConditionIpProtocol, FWP_UINT8).conditionValue.uint8 = protocol;
  }
  void AddRemote(uint32_t address, uint32_t mask) { masks_.push_back({address, mask}); }
  void AddApp(const std::wstring& device_path) { apps_.push_back(device_path); }

  DWORD Submit(HANDLE engine) {
    // The records point into vectors that no longer grow.
    blobs_.reserve(apps_.size());
    for (const std::wstring& app : apps_) {
      blobs_.push_back({static_cast<UINT32>((app.size() + 1) * sizeof(wchar_t)),
                        reinterpret_cast<UINT8*>(const_cast<wchar_t*>(app.c_str()))});
      Add(wfp::kConditionAleAppId, FWP_BYTE_BLOB_TYPE).conditionValue.byteBlob = &blobs_.back();
    }
    for (FWP_V4_ADDR_AND_MASK& mask : masks_) {
      Add(wfp::kConditionIpRemoteAddress, FWP_V4_ADDR_MASK).conditionValue.v4AddrMask = &mask;
    }
    filter_.displayData.name = name_.data();
    filter_.numFilterConditions = static_cast<UINT32>(conditions_.size());
    filter_.filterCondition = conditions_.empty() ? nullptr : conditions_.data();
    return FwpmFilterAdd0(engine, &filter_, nullptr, nullptr);
  }

 private:
  FWPM_FILTER_CONDITION0& Add(const GUID& field, FWP_DATA_TYPE type) {
    FWPM_FILTER_CONDITION0 condition{};
    condition.fieldKey = field;
    condition.matchType = FWP_MATCH_EQUAL;
    condition.conditionValue.type = type;
    conditions_.push_back(condition);
    return conditions_.back();
  }

  FWPM_FILTER0 filter_{};
  std::wstring name_;
  uint64_t weight_ = 0;
  std::vector<FWPM_FILTER_CONDITION0> conditions_;
  std::vector<FWP_V4_ADDR_AND_MASK> masks_;
  std::vector<std::wstring> apps_;
  std::vector<FWP_BYTE_BLOB> blobs_;
};

std::wstring Folder(const wchar_t* vendor) {
  std::wstring folder;
  for (const wchar_t* unit = vendor; *unit != L'\0'; ++unit) {
    folder += *unit == L' ' ? L'-' : static_cast<wchar_t>(std::towlower(*unit));
  }
  return folder;
}

// An application identifier as the engine forms it, of a program that exists
// on no test machine.
std::wstring AppId(const wchar_t* vendor, uint32_t index) {
  return L"\\device\\harddiskvolume3\\program files\\" + Folder(vendor) + L"\\agent" +
         std::to_wstring(index) + L".exe";
}

// Adds the condition and returns its part of the filter's name.
std::wstring Apply(SeedFilter& filter, Condition condition, const wchar_t* vendor, uint32_t index) {
  const uint16_t quiet = kQuietPorts[index % std::size(kQuietPorts)];
  switch (condition) {
    case Condition::kNone:
      return L"everything";
    case Condition::kRemotePort:
      filter.AddPort(wfp::kConditionIpRemotePort, quiet);
      return L"remote port " + std::to_wstring(quiet);
    case Condition::kLocalPort:
      filter.AddPort(wfp::kConditionIpLocalPort, quiet);
      return L"local port " + std::to_wstring(quiet);
    case Condition::kAdminPort: {
      uint16_t port = kAdminPorts[index % std::size(kAdminPorts)];
      filter.AddPort(wfp::kConditionIpRemotePort, port);
      return L"remote administration port " + std::to_wstring(port);
    }
    case Condition::kRemoteHost:
      filter.AddRemote(0xC6336400u + (index % 254) + 1, 0xFFFFFFFFu);  // 198.51.100.n
      return L"host 198.51.100." + std::to_wstring(index % 254 + 1);
    case Condition::kTcpToTestNet:
      filter.AddProtocol(6);
      filter.AddRemote(0xC0000200u, 0xFFFFFF00u);  // 192.0.2.0/24
      return L"TCP to 192.0.2.0/24";
    case Condition::kApp:
      filter.AddApp(AppId(vendor, index));
      return L"agent" + std::to_wstring(index) + L".exe";
    case Condition::kAppAnyPort443:
      filter.AddApp(AppId(vendor, index));
      filter.AddPort(wfp::kConditionIpRemotePort, 443);
      return L"agent" + std::to_wstring(index) + L".exe to port 443";
    case Condition::kProtocolAndPort:
      filter.AddProtocol(17);
      filter.AddPort(wfp::kConditionIpRemotePort, quiet);
      return L"UDP port " + std::to_wstring(quiet);
  }
  return L"";
}

GUID SublayerKey(SublayerIndex index) {
  return index == kUniversal ? wfp::kSublayerUniversal
                             : SeedKey(kSublayerKind, static_cast<uint32_t>(index));
}

bool Counted(DWORD status, SeedResult& result) {
  if (status == static_cast<DWORD>(FWP_E_ALREADY_EXISTS)) return true;
  if (status != 0) {
    if (result.status == 0) result.status = status;
    return false;
  }
  return true;
}

}  // namespace

SeedResult SeedEngine(HANDLE engine) {
  SeedResult result;
  for (size_t i = 0; i < std::size(kSublayers); ++i) {
    const SeedSublayer& seed = kSublayers[i];
    FWPM_SUBLAYER0 sublayer{};
    sublayer.subLayerKey = SublayerKey(static_cast<SublayerIndex>(i));
    std::wstring name = seed.name;
    std::wstring description = seed.description == nullptr ? L"" : seed.description;
    sublayer.displayData.name = name.data();
    sublayer.displayData.description = seed.description == nullptr ? nullptr : description.data();
    sublayer.flags = seed.persistent ? wfp::kSublayerFlagPersistent : 0;
    sublayer.weight = seed.weight;
    if (Counted(FwpmSubLayerAdd0(engine, &sublayer, nullptr), result)) ++result.sublayers;
  }
  uint32_t next = 0;
  auto submit = [&](SeedFilter& filter) {
    DWORD status = filter.Submit(engine);
    if (Counted(status, result)) ++result.filters;
    if (status == 0) ++result.added;
  };
  for (const Family& family : kFamilies) {
    for (int n = 0; n < family.count; ++n) {
      uint32_t index = next++;
      SeedFilter filter(SeedKey(kFilterKind, index), *family.layer, SublayerKey(family.sublayer),
                        family.block, family.flags);
      std::wstring what = Apply(filter, family.condition, family.vendor, index);
      filter.SetName(std::wstring(family.vendor) + (family.block ? L" Block " : L" Allow ") + what +
                     L" (rule " + std::to_wstring(n + 1) + L")");
      filter.SetWeight(family.weight, index);
      submit(filter);
    }
  }
  for (const Named& named : kNamedLikeOurs) {
    uint32_t index = next++;
    SeedFilter filter(SeedKey(kFilterKind, index), wfp::kLayerAleFlowEstablishedV4,
                      SublayerKey(named.sublayer), named.block, 0);
    Apply(filter, named.condition, L"Mirovel V2 old", index);
    filter.SetName(named.name);
    filter.SetWeight(Weight::kExact, index);
    submit(filter);
  }
  return result;
}

}  // namespace wfp_filters
