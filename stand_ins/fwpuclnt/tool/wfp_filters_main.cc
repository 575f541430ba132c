// wfp_filters.exe: the stand-in filtering engine from the command line.
//
//   wfp_filters list       one JSON object per filter on standard output, with
//                          its layer and sublayer
//   wfp_filters sublayers  one JSON object per sublayer
//   wfp_filters restart    an engine restart (a reboot): static and dynamic
//                          filters and sublayers go, persistent ones stay,
//                          boot-time ones act at boot only; one JSON summary
//   wfp_filters clear      the same restart, without the summary
//   wfp_filters stamp      where the policy stands now, as one JSON object, for
//                          eval --opened-at
//   wfp_filters seed       adds a machine's worth of other software's filters
//                          (those not there yet); one JSON summary line
//   wfp_filters eval --app PATH --protocol tcp|udp|icmp|N
//                    --remote A.B.C.D[:PORT] | --remote6 IPV6 [--port PORT]
//                    [--local A.B.C.D[:PORT]] [--interface LUID|ADAPTER-NAME]
//                    [--opened-at GENERATION:V4CHANGES:V6CHANGES] [--at-boot yes]
//                          permit or block for that outbound flow, the filter
//                          that decided and when that applies ("applies":
//                          "noFilter", "firstPacket", "afterHandshake",
//                          "existingFlowKept", "reauthorization"), as one
//                          JSON object
//
// Errors go to standard error; the exit code is 0 on success, 2 otherwise.
#include <winsock2.h>
#include <ws2tcpip.h>
#include <windows.h>
#include <iphlpapi.h>

#include <fcntl.h>
#include <io.h>

#include <fwpmu.h>
#include <win_constants/sdk_constants.h>
#include <win_resources/scoped_wfp.h>
#include <wfp_stand_in.h>

#include <cstdio>
#include <cstring>
#include <cwchar>
#include <string>
#include <vector>

#include "filter_json.h"
#include "seed_filters.h"

namespace {

using win_resources::ScopedWfpEngine;
using win_resources::ScopedWfpMemory;

int Fail(const std::string& message) {
  std::fprintf(stderr, "wfp_filters: %s\n", message.c_str());
  return 2;
}

void PrintLine(const nlohmann::json& value) {
  std::string line = value.dump() + "\n";
  std::fwrite(line.data(), 1, line.size(), stdout);
}

DWORD OpenEngine(ScopedWfpEngine& engine) {
  return FwpmEngineOpen0(nullptr, win_constants::kRpcAuthnWinNt, nullptr, nullptr,
                         engine.receive());
}

// Every sublayer of the engine, handed to visit one record at a time.
template <typename Visit>
DWORD ForEachSublayer(HANDLE engine, Visit visit) {
  HANDLE enumeration = nullptr;
  DWORD status = FwpmSubLayerCreateEnumHandle0(engine, nullptr, &enumeration);
  if (status != 0) return status;
  for (;;) {
    ScopedWfpMemory<FWPM_SUBLAYER0*> page;
    UINT32 count = 0;
    status = FwpmSubLayerEnum0(engine, enumeration, 100, page.receive(), &count);
    if (status != 0) break;
    for (UINT32 i = 0; i < count; ++i) visit(*page.get()[i]);
    if (count < 100) break;
  }
  FwpmSubLayerDestroyEnumHandle0(engine, enumeration);
  return status;
}

int List() {
  ScopedWfpEngine engine;
  DWORD status = OpenEngine(engine);
  if (status != 0) return Fail("cannot open the engine: " + std::to_string(status));
  wfp_filters::SublayerNames sublayers;
  status = ForEachSublayer(engine.get(), [&](const FWPM_SUBLAYER0& sublayer) {
    if (sublayer.displayData.name != nullptr) {
      sublayers[wfp_filters::GuidText(sublayer.subLayerKey)] =
          wfp_filters::WideToUtf8(sublayer.displayData.name);
    }
  });
  if (status != 0) return Fail("cannot enumerate sublayers: " + std::to_string(status));
  HANDLE enumeration = nullptr;
  status = FwpmFilterCreateEnumHandle0(engine.get(), nullptr, &enumeration);
  if (status != 0) return Fail("cannot enumerate: " + std::to_string(status));
  for (;;) {
    ScopedWfpMemory<FWPM_FILTER0*> page;
    UINT32 count = 0;
    status = FwpmFilterEnum0(engine.get(), enumeration, 100, page.receive(), &count);
    if (status != 0) break;
    for (UINT32 i = 0; i < count; ++i) {
      PrintLine(wfp_filters::FilterToJson(*page.get()[i], sublayers));
    }
    if (count < 100) break;
  }
  FwpmFilterDestroyEnumHandle0(engine.get(), enumeration);
  return status == 0 ? 0 : Fail("enumeration failed: " + std::to_string(status));
}

int ListSublayers() {
  ScopedWfpEngine engine;
  DWORD status = OpenEngine(engine);
  if (status != 0) return Fail("cannot open the engine: " + std::to_string(status));
  status = ForEachSublayer(engine.get(), [](const FWPM_SUBLAYER0& sublayer) {
    PrintLine(wfp_filters::SublayerToJson(sublayer));
  });
  return status == 0 ? 0 : Fail("enumeration failed: " + std::to_string(status));
}

int Seed() {
  ScopedWfpEngine engine;
  DWORD status = OpenEngine(engine);
  if (status != 0) return Fail("cannot open the engine: " + std::to_string(status));
  wfp_filters::SeedResult result = wfp_filters::SeedEngine(engine.get());
  if (result.status != 0) {
    return Fail("the engine refused a seed: " + std::to_string(result.status));
  }
  PrintLine(
      {{"sublayers", result.sublayers}, {"filters", result.filters}, {"added", result.added}});
  return 0;
}

bool ParseAddress(const std::wstring& text, uint32_t& address) {
  IN_ADDR parsed{};
  if (InetPtonW(AF_INET, text.c_str(), &parsed) != 1) return false;
  address = ntohl(parsed.S_un.S_addr);
  return true;
}

// The LUID of the adapter with this friendly name, or 0.
uint64_t AdapterLuid(const std::wstring& name) {
  ULONG size = 0;
  if (GetAdaptersAddresses(AF_UNSPEC, 0, nullptr, nullptr, &size) != ERROR_BUFFER_OVERFLOW) {
    return 0;
  }
  std::vector<unsigned char> buffer(size);
  auto* adapters = reinterpret_cast<IP_ADAPTER_ADDRESSES*>(buffer.data());
  if (GetAdaptersAddresses(AF_UNSPEC, 0, nullptr, adapters, &size) != 0) return 0;
  for (auto* adapter = adapters; adapter != nullptr; adapter = adapter->Next) {
    if (adapter->FriendlyName != nullptr && name == adapter->FriendlyName) {
      return adapter->Luid.Value;
    }
  }
  return 0;
}

const char* AppliesName(uint32_t applies) {
  switch (applies) {
    case kWfpNoFilterApplies:
      return "noFilter";
    case kWfpFromFirstPacket:
      return "firstPacket";
    case kWfpAfterHandshake:
      return "afterHandshake";
    case kWfpExistingFlowKept:
      return "existingFlowKept";
    case kWfpAtReauthorization:
      return "reauthorization";
    default:
      return "unknown";
  }
}

bool ParseStamp(const std::wstring& text, WfpStandInPolicyStamp& stamp) {
  unsigned long long generation = 0, v4 = 0, v6 = 0;
  wchar_t rest = 0;
  if (swscanf(text.c_str(), L"%llu:%llu:%llu%lc", &generation, &v4, &v6, &rest) != 3) {
    return false;
  }
  stamp = {generation, v4, v6};
  return true;
}

int Stamp() {
  WfpStandInPolicyStamp stamp{};
  DWORD status = WfpStandInGetPolicyStamp(&stamp);
  if (status != 0) return Fail("cannot read the policy stamp: " + std::to_string(status));
  PrintLine({{"generation", stamp.generation},
             {"authConnectV4Changes", stamp.auth_connect_v4_changes},
             {"authConnectV6Changes", stamp.auth_connect_v6_changes},
             {"openedAt", std::to_string(stamp.generation) + ":" +
                              std::to_string(stamp.auth_connect_v4_changes) + ":" +
                              std::to_string(stamp.auth_connect_v6_changes)}});
  return 0;
}

int Restart() {
  WfpStandInRestartReport report{};
  DWORD status = WfpStandInRestartWithReport(&report);
  if (status != 0) return Fail("restart failed: " + std::to_string(status));
  PrintLine({{"staticFiltersRemoved", report.static_filters_removed},
             {"dynamicFiltersRemoved", report.dynamic_filters_removed},
             {"persistentFiltersKept", report.persistent_filters_kept},
             {"boottimeFiltersUntilStart", report.boottime_filters_until_start},
             {"sublayersRemoved", report.sublayers_removed},
             {"sublayersKept", report.sublayers_kept}});
  return 0;
}

int Evaluate(int argc, wchar_t** argv) {
  std::wstring app;
  WfpStandInFlow flow{};
  WfpStandInPolicyStamp opened_at{};
  bool have_protocol = false;
  bool have_remote = false;
  for (int i = 2; i < argc; i += 2) {
    std::wstring option = argv[i];
    if (i + 1 >= argc) return Fail("missing value after an option");
    std::wstring value = argv[i + 1];
    if (option == L"--app") {
      app = value;
    } else if (option == L"--protocol") {
      have_protocol = true;
      if (value == L"tcp") {
        flow.protocol = 6;
      } else if (value == L"udp") {
        flow.protocol = 17;
      } else if (value == L"icmp") {
        flow.protocol = 1;
      } else {
        wchar_t* end = nullptr;
        unsigned long number = std::wcstoul(value.c_str(), &end, 10);
        if (value.empty() || *end != L'\0' || number > 255) return Fail("bad protocol");
        flow.protocol = static_cast<uint8_t>(number);
      }
    } else if (option == L"--remote") {
      have_remote = true;
      size_t colon = value.find(L':');
      if (colon != std::wstring::npos) {
        wchar_t* end = nullptr;
        unsigned long port = std::wcstoul(value.c_str() + colon + 1, &end, 10);
        if (colon + 1 == value.size() || *end != L'\0' || port > 65535) return Fail("bad port");
        flow.remote_port = static_cast<uint16_t>(port);
        value.resize(colon);
      }
      if (!ParseAddress(value, flow.remote_address)) return Fail("bad remote address");
    } else if (option == L"--remote6") {
      have_remote = true;
      IN6_ADDR parsed{};
      if (InetPtonW(AF_INET6, value.c_str(), &parsed) != 1) return Fail("bad IPv6 address");
      flow.family = kWfpStandInIpv6;
      std::memcpy(flow.remote_address6, &parsed, sizeof(flow.remote_address6));
    } else if (option == L"--port") {
      wchar_t* end = nullptr;
      unsigned long port = std::wcstoul(value.c_str(), &end, 10);
      if (value.empty() || *end != L'\0' || port > 65535) return Fail("bad port");
      flow.remote_port = static_cast<uint16_t>(port);
    } else if (option == L"--opened-at") {
      if (!ParseStamp(value, opened_at)) return Fail("bad --opened-at: GENERATION:V4:V6");
      flow.opened_at = &opened_at;
    } else if (option == L"--at-boot") {
      if (value != L"yes" && value != L"no") return Fail("--at-boot takes yes or no");
      flow.at_boot = value == L"yes";
    } else if (option == L"--local") {
      size_t colon = value.find(L':');
      if (colon != std::wstring::npos) {
        wchar_t* end = nullptr;
        unsigned long port = std::wcstoul(value.c_str() + colon + 1, &end, 10);
        if (colon + 1 == value.size() || *end != L'\0' || port > 65535) return Fail("bad port");
        flow.local_port = static_cast<uint16_t>(port);
        value.resize(colon);
      }
      if (!ParseAddress(value, flow.local_address)) return Fail("bad local address");
    } else if (option == L"--interface") {
      wchar_t* end = nullptr;
      uint64_t luid = std::wcstoull(value.c_str(), &end, 10);
      if (value.empty() || *end != L'\0') luid = AdapterLuid(value);
      if (luid == 0) return Fail("no such interface");
      flow.local_interface = luid;
    } else {
      return Fail("unknown option");
    }
  }
  if (!have_protocol || !have_remote) {
    return Fail("eval needs --protocol and --remote or --remote6");
  }
  flow.app_path = app.empty() ? nullptr : app.c_str();
  WfpStandInVerdict verdict{};
  DWORD status = WfpStandInEvaluateFlow(&flow, &verdict);
  if (status != 0) return Fail("evaluation failed: " + std::to_string(status));
  nlohmann::json line = {{"verdict", verdict.permitted ? "permit" : "block"},
                         {"filterId", verdict.filter_id},
                         {"filterName", wfp_filters::WideToUtf8(verdict.filter_name)},
                         {"applies", AppliesName(verdict.applies)}};
  if (verdict.filter_id != 0) {
    line["layer"] = wfp_filters::GuidName(verdict.layer);
    line["sublayer"] = wfp_filters::GuidName(verdict.sublayer);
    line["hard"] = verdict.hard != FALSE;
  }
  PrintLine(line);
  return 0;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  // JSON lines end in a bare line feed.
  _setmode(_fileno(stdout), _O_BINARY);
  std::wstring command = argc > 1 ? argv[1] : L"";
  if (command == L"list" && argc == 2) return List();
  if (command == L"sublayers" && argc == 2) return ListSublayers();
  if (command == L"seed" && argc == 2) return Seed();
  if (command == L"restart" && argc == 2) return Restart();
  if (command == L"stamp" && argc == 2) return Stamp();
  if (command == L"clear" && argc == 2) {
    DWORD status = WfpStandInRestart();
    return status == 0 ? 0 : Fail("restart failed: " + std::to_string(status));
  }
  if (command == L"eval") return Evaluate(argc, argv);
  return Fail(
      "usage: wfp_filters list | sublayers | restart | clear | stamp | seed | eval --app PATH "
      "--protocol P --remote A[:PORT] | --remote6 IPV6 [--port PORT] [--local A[:PORT]] "
      "[--interface LUID|NAME] [--opened-at G:V4:V6] [--at-boot yes]");
}
