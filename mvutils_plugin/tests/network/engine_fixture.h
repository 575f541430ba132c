// Tests against the stand-in filtering engine: each starts from a restarted
// engine and ends by checking that nothing was left open or unfreed.
#ifndef MVUTILS_PLUGIN_TESTS_NETWORK_ENGINE_FIXTURE_H_
#define MVUTILS_PLUGIN_TESTS_NETWORK_ENGINE_FIXTURE_H_

#include <windows.h>

#include <gtest/gtest.h>
#include <wfp_stand_in.h>

#include <cstdint>
#include <string>
#include <vector>

namespace mvutils_test {

// One filter as read back through the engine, its conditions as text
// ("IP_REMOTE_ADDRESS=10.0.0.0/8", "ALE_APP_ID=\device\...").
struct FilterView {
  uint64_t id = 0;
  std::wstring name;
  uint64_t weight = 0;
  bool block = false;
  std::vector<std::wstring> conditions;
};

// Every filter of the engine, in its order.
std::vector<FilterView> ListFilters();
// Those whose name starts with "Mirovel V2 ".
std::vector<FilterView> OwnFilters();
std::vector<std::wstring> OwnFilterNames();

// The engine's identifier text for an existing file.
std::wstring AppIdText(const std::wstring& path);

// The LUID of the VPN adapter, 0 when this machine has none.
uint64_t VpnAdapterLuid();

// Adds a permit of ours or anyone's straight through the engine.
void AddRawFilter(const std::wstring& name, uint16_t port);

class EngineTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;
  static WfpStandInAccounting Accounting();
  // Fails the nth call of function with code.
  static void Fault(WfpStandInFunction function, uint32_t nth, DWORD code = 0x80320001);
};

// Flow shorthand for the evaluator.
struct Flow {
  uint8_t protocol;
  const char* remote;  // "a.b.c.d"
  uint16_t port;
  uint64_t interface_luid;
};
bool Permitted(const Flow& flow, const std::wstring& app_path);

}  // namespace mvutils_test

#endif  // MVUTILS_PLUGIN_TESTS_NETWORK_ENGINE_FIXTURE_H_
