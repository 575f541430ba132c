// Thousands of calls of each method in one client session: what the
// process holds (handles, GDI objects, private bytes) and what the stand-in
// filtering engine still has outstanding, before and after, and the cost
// per call. Growth beyond noise is a leak.
//
//   long_sequence_bench [REPETITIONS [NAME]]   (2000; every sequence, or
//                                              those whose name starts so)
#include <windows.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "process_resources.h"
#include "wfp_stand_in.h"
#include "test_support/console_session.h"
#include "test_support/wine_paths.h"

namespace {

struct Sequence {
  const char* name;
  std::vector<std::string> lines;  // sent in turn, over and over
};

// One "setItems" line publishing ten tasks, each with a title, a subtitle
// and its own icon of the given file.
std::string TenTasksWithIcons(const std::string& icon_file) {
  std::string line = "taskdeck setItems [";
  for (int i = 0; i < 10; ++i) {
    const std::string n = std::to_string(i);
    if (i > 0) line += ",";
    line += "{\"id\":\"task-" + n + "\",\"title\":\"Task " + n + "\",\"subtitle\":\"Task " + n +
            " of ten\",\"icon\":{\"windowsPath\":" + icon_file + ",\"windowsIndex\":" + n + "}}";
  }
  return line + "]";
}

}  // namespace

int main(int argc, char** argv) {
  const int repetitions = argc > 1 ? std::atoi(argv[1]) : 2000;
  // Only the sequences whose name starts with this, when given.
  const std::string only = argc > 2 ? argv[2] : "";
  const std::string notepad = "\"C:\\\\windows\\\\notepad.exe\"";
  const std::vector<Sequence> sequences = {
      {"getProcessIcon", {"mvutils getProcessIcon " + notepad}},
      {"getProcessList", {"mvutils getProcessList"}},
      {"resolveApp", {"mvutils resolveApp \"notepad\""}},
      {"nrptEnable+nrptDisable",
       {"mvutils nrptEnable {\"domains\":[\"example.com\"],\"dnsServers\":[\"10.8.0.1\"]}",
        "mvutils nrptDisable"}},
      {"killSwitchEnable+killSwitchDisable",
       {"mvutils killSwitchEnable {\"mode\":\"PerAppProxyMode.exclude\",\"apps\":[\"a.exe\"],"
        "\"siteIps\":[\"203.0.113.7/24\"]}",
        "mvutils killSwitchDisable"}},
      {"setItems",
       {"taskdeck setItems [{\"id\":\"connect\",\"title\":\"Connect\"},{\"id\":\"quit\"}]"}},
      {"setItems, ten tasks with icons", {TenTasksWithIcons(notepad)}},
      {"enableSnapping+disableSnapping", {"edgedock enableSnapping", "edgedock disableSnapping"}},
  };

  std::printf("%-36s %8s %12s %10s %10s %14s %12s\n", "sequence", "calls", "us/call", "handles",
              "GDI", "private KiB", "WFP held");
  for (const Sequence& sequence : sequences) {
    if (std::string(sequence.name).rfind(only, 0) != 0) continue;
    test_support::ConsoleSession client;
    if (!client.started()) {
      std::printf("cannot start the staged client: %s\n", client.failure().c_str());
      return 1;
    }
    // Warm-up: first calls load libraries and caches that stay.
    for (int i = 0; i < 20; ++i) {
      for (const std::string& line : sequence.lines) client.Call(line);
    }
    const auto before =
        system_tests::MeasureClient(client).value_or(system_tests::ProcessResources());
    WfpStandInAccounting engine_before = {};
    WfpStandInGetAccounting(&engine_before);
    const auto start = std::chrono::steady_clock::now();
    int calls = 0;
    const int rounds =
        sequence.name == std::string("getProcessList") || sequence.name == std::string("resolveApp")
            ? repetitions / 10
            : repetitions;
    for (int i = 0; i < rounds; ++i) {
      for (const std::string& line : sequence.lines) {
        // Pipelined in batches, so the figure is the plug-in's, not the pipe's.
        client.Send(line);
        ++calls;
      }
      if (i % 50 == 49 || i == rounds - 1) {
        while (calls > 0) {
          if (!client.NextAnswer()) break;
          --calls;
        }
      }
    }
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    const auto after =
        system_tests::MeasureClient(client).value_or(system_tests::ProcessResources());
    WfpStandInAccounting engine_after = {};
    WfpStandInGetAccounting(&engine_after);
    // Engine and enumeration handles and memory blocks still outstanding.
    const long long engine_held =
        (engine_after.open_engines + engine_after.open_enums + engine_after.open_blocks) -
        (engine_before.open_engines + engine_before.open_enums + engine_before.open_blocks);
    const int total = rounds * static_cast<int>(sequence.lines.size());
    std::printf("%-36s %8d %12.1f %+10lld %+10lld %+14lld %+12lld\n", sequence.name, total,
                seconds * 1e6 / total, static_cast<long long>(after.handles - before.handles),
                static_cast<long long>(after.gdi_objects - before.gdi_objects),
                static_cast<long long>((after.private_bytes - before.private_bytes) / 1024),
                engine_held);
    client.Finish();
  }
  std::printf(
      "(growth from after the warm-up to the end; GDI reads 0 under Wine; WFP held: engine and\n"
      " enumeration handles and memory blocks of the stand-in engine still outstanding)\n");
  return 0;
}
