// kill_switch_leaks.exe: what the kill switch lets out, measured. Drives the
// staged client (MIROVEL_STAGE_DIR) over its line protocol into each mode,
// asks the stand-in engine's evaluator about each kind of traffic, and
// prints a Markdown report on standard output (./dev leaks writes it to
// docs/kill_switch_leaks.md). Then it re-enables the kill switch 1,000 times
// while another thread evaluates one outside flow over and over, and counts
// the evaluations that found no block.
//
// Exit code 0 when the report is complete, 1 when the client or the engine
// failed.
#include <winsock2.h>
#include <ws2tcpip.h>
#include <windows.h>

#include <fcntl.h>
#include <io.h>

#include <platform/client_names.h>
#include <platform/text_conversion.h>
#include <test_support/console_session.h>
#include <test_support/wine_paths.h>
#include <wfp_stand_in.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>

namespace {

using platform::WideToUtf8;

// The same path stands, with its backslashes doubled, in the enable lines of the exclude and
// include modes. Change both together, or the rows about the listed application would ask about
// one that no mode names.
constexpr wchar_t kListedApp[] = L"C:\\windows\\notepad.exe";
constexpr wchar_t kOtherApp[] = L"C:\\windows\\regedit.exe";
constexpr char kOutside[] = "93.184.215.14";  // a public web server's address
constexpr char kOutsideV6[] = "2606:2800:21f:cb07:6820:80da:af6b:8b2c";
constexpr int kReenables = 1000;

// The values index Row::intended, so a new or reordered mode needs the three-element arrays of the
// rows changed to match.
enum class Mode { kOff = 0, kExclude = 1, kInclude = 2 };

struct ModeSpec {
  Mode mode;
  const char* label;
  const char* line;  // the enable line of the console protocol
};
// The off mode must stay first, because the re-enable measurement sends kModes[0].line and
// evaluates with Mode::kOff. The raw strings keep both backslashes of each pair, and JSON decoding
// turns each pair into one.
const ModeSpec kModes[] = {
    {Mode::kOff, "off",
     R"(mvutils killSwitchEnable {"mode":"PerAppProxyMode.off","apps":[],"siteIps":[]})"},
    {Mode::kExclude, "exclude, one app",
     R"(mvutils killSwitchEnable {"mode":"PerAppProxyMode.exclude","apps":["C:\\windows\\notepad.exe"],"siteIps":[]})"},
    {Mode::kInclude, "include, one app",
     R"(mvutils killSwitchEnable {"mode":"PerAppProxyMode.include","apps":["C:\\windows\\notepad.exe"],"siteIps":[]})"},
};

// Whose traffic a row is: an application the mode holds to the VPN (another
// one in off and exclude, the listed one in include), or a fixed one.
enum class Who { kHeld, kClient, kListed, kOther };

// The rows of kRows are filled by position, so a new field has to be added at the same place in
// each of them.
struct Row {
  const char* kind;
  Who who;
  bool ipv6;
  uint8_t protocol;
  // Must be written in the family that the ipv6 flag names, since Evaluate picks the parser by
  // that flag and does not look at the result of the parse.
  const char* remote;
  uint16_t port;
  // Used for IPv4 rows only. With null the flow's local address stays 0.
  const char* local;  // null: none in particular
  // When true, the flow carries the policy stamp taken just before the enable, and is judged as an
  // existing flow instead of a new one.
  bool opened_before_enable;
  // Whether the policy means the flow to leave, by mode (off, exclude,
  // include), and why.
  bool intended[3];
  // Printed as part of a Markdown table cell, so a vertical bar in it would split the row.
  const char* policy_note;
};

// The first row is also the flow that the watcher thread evaluates during the re-enables. It has
// to stay a new outside flow that the off mode is meant to hold.
const Row kRows[] = {
    {"new TCP flow to an outside address",
     Who::kHeld,
     false,
     6,
     kOutside,
     443,
     nullptr,
     false,
     {false, false, false},
     "held to the VPN"},
    {"new UDP flow to an outside address",
     Who::kHeld,
     false,
     17,
     kOutside,
     443,
     nullptr,
     false,
     {false, false, false},
     "held to the VPN"},
    {"TCP flow opened before the enable",
     Who::kHeld,
     false,
     6,
     kOutside,
     443,
     nullptr,
     true,
     {false, false, false},
     "held to the VPN"},
    {"UDP flow opened before the enable",
     Who::kHeld,
     false,
     17,
     kOutside,
     443,
     nullptr,
     true,
     {false, false, false},
     "held to the VPN"},
    {"IPv6 TCP flow to an outside address",
     Who::kHeld,
     true,
     6,
     kOutsideV6,
     443,
     nullptr,
     false,
     {true, true, true},
     "IPv6 is not filtered (by design)"},
    {"ICMP echo to an outside address",
     Who::kHeld,
     false,
     1,
     kOutside,
     0,
     nullptr,
     false,
     {true, true, true},
     "only TCP and UDP are blocked (by design)"},
    {"DNS (UDP 53) to an outside server",
     Who::kHeld,
     false,
     17,
     "8.8.8.8",
     53,
     nullptr,
     false,
     {true, true, true},
     "port 53 is permitted (filter 6)"},
    {"TCP to port 53 of any outside host",
     Who::kHeld,
     false,
     6,
     kOutside,
     53,
     nullptr,
     false,
     {true, true, true},
     "port 53 is permitted for any protocol (filter 6)"},
    {"LAN 10.0.0.0/8",
     Who::kHeld,
     false,
     6,
     "10.1.2.3",
     445,
     nullptr,
     false,
     {true, true, true},
     "local networks are permitted"},
    {"LAN 172.16.0.0/12",
     Who::kHeld,
     false,
     6,
     "172.20.0.5",
     445,
     nullptr,
     false,
     {true, true, true},
     "local networks are permitted"},
    {"LAN 192.168.0.0/16",
     Who::kHeld,
     false,
     6,
     "192.168.1.20",
     445,
     nullptr,
     false,
     {true, true, true},
     "local networks are permitted"},
    {"loopback 127.0.0.0/8",
     Who::kHeld,
     false,
     6,
     "127.0.0.1",
     8080,
     nullptr,
     false,
     {true, true, true},
     "local networks are permitted"},
    {"from local 172.19.0.0/30 to outside",
     Who::kHeld,
     false,
     6,
     kOutside,
     443,
     "172.19.0.2",
     false,
     {true, true, true},
     "the local range is permitted (filter 5)"},
    {"link-local 169.254.0.0/16",
     Who::kHeld,
     false,
     6,
     "169.254.10.10",
     80,
     nullptr,
     false,
     {false, false, false},
     "not among the permitted networks"},
    {"the client's own traffic, outside TCP",
     Who::kClient,
     false,
     6,
     kOutside,
     443,
     nullptr,
     false,
     {true, true, true},
     "the self permits"},
    {"the listed application, outside TCP",
     Who::kListed,
     false,
     6,
     kOutside,
     443,
     nullptr,
     false,
     {false, true, false},
     "off: apps ignored; exclude: let out; include: held"},
    {"another application, outside TCP",
     Who::kOther,
     false,
     6,
     kOutside,
     443,
     nullptr,
     false,
     {false, false, true},
     "off, exclude: held; include: left alone"},
};

uint32_t Ipv4(const char* text) {
  IN_ADDR address{};
  InetPtonA(AF_INET, text, &address);
  return ntohl(address.S_un.S_addr);
}

std::wstring AppOf(Who who, Mode mode) {
  switch (who) {
    case Who::kHeld:
      // Include mode holds the applications it lists, while off and exclude hold those not listed.
      // The same row therefore asks about notepad.exe in include and regedit.exe in the other two
      // modes.
      return mode == Mode::kInclude ? kListedApp : kOtherApp;
    case Who::kClient:
      return test_support::StageDir() + platform::kClientExecutableName;
    case Who::kListed:
      return kListedApp;
    case Who::kOther:
      return kOtherApp;
  }
  // Not reached for the enumerators of Who, which all return above.
  return L"";
}

std::string AppLabel(const std::wstring& app) {
  // For C:\windows\notepad.exe the last backslash is at index 10, so the label starts at 11.
  // Without a backslash rfind gives npos, and npos + 1 wraps to 0, which keeps the whole text.
  return WideToUtf8(app.substr(app.rfind(L'\\') + 1));
}

// Returns false when the evaluator reports an error, and verdict is then not to be used. opened is
// read only for rows opened before the enable, so other rows may pass null.
bool Evaluate(const Row& row, Mode mode, const WfpStandInPolicyStamp* opened,
              WfpStandInVerdict& verdict) {
  // Kept in a local because flow.app_path points into its buffer, which has to live until the
  // evaluator returns.
  std::wstring app = AppOf(row.who, mode);
  WfpStandInFlow flow{};
  flow.app_path = app.c_str();
  flow.protocol = row.protocol;
  flow.remote_port = row.port;
  if (row.ipv6) {
    flow.family = kWfpStandInIpv6;
    IN6_ADDR address{};
    InetPtonA(AF_INET6, row.remote, &address);
    // Copied without ntohl, because the flow takes IPv6 addresses in network order, unlike the
    // IPv4 ones.
    std::memcpy(flow.remote_address6, &address, sizeof(flow.remote_address6));
  } else {
    flow.remote_address = Ipv4(row.remote);
    if (row.local != nullptr) flow.local_address = Ipv4(row.local);
  }
  flow.opened_at = row.opened_before_enable ? opened : nullptr;
  return WfpStandInEvaluateFlow(&flow, &verdict) == 0;
}

// What leaves of the flow, in words.
std::string WhatLeaves(const WfpStandInVerdict& verdict) {
  // Only re-authorized flows and the default case, which includes a decision from the first
  // packet, need verdict.permitted to choose the wording.
  switch (verdict.applies) {
    case kWfpNoFilterApplies:
      return "all of it: no filter applies";
    case kWfpExistingFlowKept:
      return "all of it: the open flow is not judged again";
    case kWfpAfterHandshake:
      return "the TCP handshake, then nothing";
    case kWfpAtReauthorization:
      return verdict.permitted ? "all of it (re-authorized)" : "nothing from its next packet";
    default:
      return verdict.permitted ? "all of it" : "nothing";
  }
}

std::string Decider(const WfpStandInVerdict& verdict) {
  return verdict.filter_id == 0 ? "none" : WideToUtf8(verdict.filter_name);
}

// An empty answer and one without a "success" key both count as failure. The value under the key
// is not looked at.
bool Succeeded(const std::optional<nlohmann::json>& answer) {
  return answer && answer->contains("success");
}

// Writes by length and not as a format string, so percent signs in the text come out as they are.
void Print(const std::string& text) { std::fwrite(text.data(), 1, text.size(), stdout); }

}  // namespace

int main() {
  // Keeps the C runtime from turning each \n into \r\n in the report. It has to come before the
  // first Print.
  _setmode(_fileno(stdout), _O_BINARY);
  test_support::ConsoleSession client;
  if (!client.started()) {
    std::fprintf(stderr, "kill_switch_leaks: the staged client did not start: %s\n",
                 client.failure().c_str());
    return 1;
  }
  Print("# What the kill switch lets out\n\n");
  Print(
      "Made by `./dev leaks`: the staged client enables each mode over its line protocol, "
      "then the stand-in engine's evaluator judges one flow of each kind among the seeded "
      "filters of other software, as the filter engine arbitrates (README, *The stand-in "
      "engine*). The listed application is `notepad.exe`, another application `regedit.exe`; "
      "\"held\" traffic is that of an application the mode holds to the VPN (another "
      "application in off and exclude, the listed one in include). This prefix has no VPN "
      "adapter, so filter 7 is absent and the tunnel's own traffic is not shown. A flow "
      "\"opened before the enable\" was open and permitted when the client enabled the "
      "kill switch.\n\n");
  Print(
      "| Mode | Traffic | Application | What leaves | Deciding filter | Policy | Intended? |\n"
      "|---|---|---|---|---|---|---|\n");
  // Only reported in the text below the table. It does not change the exit code.
  int unintended = 0;
  for (const ModeSpec& mode : kModes) {
    // Ends the previous mode first, so that the stamp below is not taken while that mode is still
    // enabled.
    if (!Succeeded(client.Call("mvutils killSwitchDisable"))) {
      std::fprintf(stderr, "kill_switch_leaks: killSwitchDisable failed\n");
      return 1;
    }
    WfpStandInPolicyStamp opened{};
    // Has to stand between the disable and the enable. The filter changes of the enable then come
    // after the stamp, which is what makes a flow carrying it one opened before the kill switch.
    WfpStandInGetPolicyStamp(&opened);
    if (!Succeeded(client.Call(mode.line))) {
      std::fprintf(stderr, "kill_switch_leaks: the enable of %s failed\n", mode.label);
      return 1;
    }
    for (const Row& row : kRows) {
      WfpStandInVerdict verdict{};
      if (!Evaluate(row, mode.mode, &opened, verdict)) {
        std::fprintf(stderr, "kill_switch_leaks: the evaluator refused a flow\n");
        return 1;
      }
      const bool intended = row.intended[static_cast<int>(mode.mode)];
      const bool partial = verdict.applies == kWfpAfterHandshake;
      // A handshake that leaves is never a "yes", even where the final block is intended. For an
      // outside TCP flow blocked after its handshake, permitted and intended are both false and so
      // agree, but partial makes the cell "**no**: the handshake leaves".
      std::string judged = (verdict.permitted != FALSE) == intended && !partial ? "yes"
                           : partial ? "**no**: the handshake leaves"
                                     : "**no**";
      if (judged != "yes") ++unintended;
      Print("| " + std::string(mode.label) + " | " + row.kind + " | " +
            AppLabel(AppOf(row.who, mode.mode)) + " | " + WhatLeaves(verdict) + " | " +
            Decider(verdict) + " | " + (intended ? "may leave: " : "must not leave: ") +
            row.policy_note + " | " + judged + " |\n");
    }
  }
  Print("\n" + std::to_string(unintended) +
        " rows differ from what the policy intends. The handshakes and the flows opened "
        "before the enable follow from the layer, `FWPM_LAYER_ALE_FLOW_ESTABLISHED_V4` "
        "(by design): it is met only after the TCP handshake, and the engine "
        "re-authorizes open flows only at the AUTH_CONNECT layers.\n");

  // The window of a re-enable: every enable deletes the whole policy before
  // it adds it again, with no transaction (by design).
  if (!Succeeded(client.Call(kModes[0].line))) return 1;
  const Row& outside = kRows[0];
  std::atomic<bool> done{false};
  std::atomic<long long> evaluations{0};
  std::atomic<long long> unblocked{0};
  // Captures locals of main by reference, so main must not return before the join. Destroying a
  // thread that is still joinable would also end the process.
  std::thread watcher([&] {
    while (!done.load()) {
      WfpStandInVerdict verdict{};
      // A refused evaluation enters neither counter, so the percentage covers only flows that got
      // a verdict.
      if (!Evaluate(outside, Mode::kOff, nullptr, verdict)) continue;
      ++evaluations;
      if (verdict.permitted) ++unblocked;
    }
  });
  const auto start = std::chrono::steady_clock::now();
  int failed = 0;
  // Each failed call adds 1 and the loop goes on, since leaving main here would skip the join.
  for (int i = 0; i < kReenables; ++i) failed += !Succeeded(client.Call(kModes[0].line));
  // Taken before the watcher is stopped, so the time covers the re-enables alone.
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  // Must precede the join, as the watcher loops until it sees this flag. After the join both
  // counters are final.
  done = true;
  watcher.join();
  client.Call("mvutils killSwitchDisable");
  const long long total = evaluations.load();
  const long long open = unblocked.load();
  char figures[1024];
  // The doubled percent signs print as one. With 25 open out of 1,000 evaluations the share reads
  // 2.50 %.
  std::snprintf(figures, sizeof(figures),
                "\n## The window of a re-enable\n\n"
                "The client re-enabled the off mode %d times (%d failed) in %.1f s while "
                "another thread evaluated a new outside TCP flow of `regedit.exe` over and "
                "over: **%lld of %lld evaluations (%.2f %%) found no block**. Each enable "
                "deletes every filter of the policy before it adds them again, without a "
                "transaction (by design), so from the deletion of the blocks until they "
                "are added again the machine has no kill switch.\n",
                kReenables, failed, seconds, open, total,
                total == 0 ? 0.0 : 100.0 * static_cast<double>(open) / static_cast<double>(total));
  Print(figures);
  // Failed re-enables give exit code 1 although the report has been printed by then.
  return failed == 0 ? 0 : 1;
}
