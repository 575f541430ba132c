// Tests against the stand-in filtering engine. The engine is shared with the
// rest of the prefix and holds other software's filters (the tests' prefix is
// seeded with a machine's worth, stand_ins/fwpuclnt/prepare-test-prefix): each
// test starts without filters of ours, checks that other software's filters
// are untouched and that nothing was left open or unfreed, and puts the engine
// back as it found it.
#ifndef MVUTILS_PLUGIN_TESTS_NETWORK_ENGINE_FIXTURE_H_
#define MVUTILS_PLUGIN_TESTS_NETWORK_ENGINE_FIXTURE_H_

#include <windows.h>

#include <gtest/gtest.h>
#include <wfp_stand_in.h>

#include <cstdint>
#include <string>
#include <vector>

#include "engine_state.h"

namespace mvutils_test {

// One filter as read back through the engine, its conditions as text
// ("IP_REMOTE_ADDRESS=10.0.0.0/8", "ALE_APP_ID=\device\...").
struct FilterView {
  uint64_t id = 0;
  GUID key{};
  GUID layer{};
  GUID sublayer{};
  std::wstring name;
  uint64_t weight = 0;
  bool block = false;
  uint32_t flags = 0;
  std::vector<std::wstring> conditions;
};

// Every filter of the engine, in its order.
std::vector<FilterView> ListFilters();
// The filters added since the test began (or since ResetEngine).
std::vector<FilterView> AddedFilters();
// Those of them that the client counts as its own: in the universal sublayer,
// named with "Mirovel V2 ".
std::vector<FilterView> OwnFilters();
std::vector<std::wstring> OwnFilterNames();

// The engine's identifier text for an existing file.
std::wstring AppIdText(const std::wstring& path);

// The LUID of the VPN adapter, 0 when this machine has none.
uint64_t VpnAdapterLuid();

// A filter of other software, added straight through the engine.
struct ForeignFilter {
  std::wstring name;
  GUID sublayer = {};  // zero: the default (universal) sublayer
  bool block = false;
  uint64_t weight = 0;
  uint32_t flags = 0;
  uint16_t remote_port = 0;  // 0: no port condition
  std::wstring app;          // an existing file: a condition on its identifier
  GUID layer = {};           // zero: the IPv4 flow-established layer
};
// The engine's answer.
DWORD AddForeignFilter(const ForeignFilter& filter);
// A permit of ours or anyone's in the universal sublayer; the test fails if
// the engine refuses it.
void AddRawFilter(const std::wstring& name, uint16_t port);
// A static sublayer of other software; the engine's answer.
DWORD AddSublayer(const GUID& key, const std::wstring& name, uint16_t weight);

class EngineTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;
  static WfpStandInAccounting Accounting();
  // Fails the nth call of function with code.
  static void Fault(WfpStandInFunction function, uint32_t nth, DWORD code = 0x80320001);
  // Back to the state the test began in: no filter of ours, every other
  // filter as found, no fault pending.
  void ResetEngine();
  // What the engine holds now (other software's filters and sublayers that a
  // test's set-up added) becomes the state the test began in.
  void BeginHere();
  // An engine restart; the test begins again from what it left (BeginHere)
  // with the accounting it starts. TearDown puts back what the restart
  // removed.
  void RestartEngineHere(WfpStandInRestartReport* report = nullptr);
  // Engine handles, enumerations and memory blocks outstanding since SetUp.
  int64_t Outstanding() const;

 private:
  EngineState found_;  // as the test found the engine
  EngineState start_;  // as the test began: found_ without our filters
  WfpStandInAccounting accounting_at_start_{};
};

// Flow shorthand for the evaluator.
struct Flow {
  uint8_t protocol;
  const char* remote;  // "a.b.c.d"
  uint16_t port;
  uint64_t interface_luid;
};
WfpStandInVerdict Evaluate(const Flow& flow, const std::wstring& app_path);
bool Permitted(const Flow& flow, const std::wstring& app_path);

}  // namespace mvutils_test

#endif  // MVUTILS_PLUGIN_TESTS_NETWORK_ENGINE_FIXTURE_H_
