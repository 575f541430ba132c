// Every entry of the channel "mvutils" and the registration export with one
// allocation failing, each allocation of the call in turn: nothing is thrown
// out of them (Flutter's client wrapper would let it unwind into the
// engine), every call is answered exactly once, with the entry's answer or
// its failure answer, and the kill switch never leaves its blocks without
// the permits the call asked for.
#include <windows.h>

#include <flutter/encodable_value.h>
#include <flutter/method_call.h>
#include <flutter/method_result.h>
#include <flutter/method_result_functions.h>
#include <flutter/standard_method_codec.h>
#include <flutter_stand_in.h>
#include <gtest/gtest.h>
#include <fwpmu.h>
#include <mvutils_plugin/mvutils_plugin_c_api.h>
#include <test_support/saved_registry_key.h>
#include <test_support/wine_paths.h>
#include <wfp_stand_in.h>
#include <win_constants/sdk_constants.h>
#include <win_resources/scoped_wfp.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "operator_new_failure.h"
#include "mvutils_plugin.h"
#include "network/kill_switch.h"
#include "network/nrpt_rules.h"

namespace wfp = win_constants::wfp;

namespace mvutils_test {
namespace {

using allocation_test::OperatorNewFailure;
using flutter::EncodableList;
using flutter::EncodableMap;
using flutter::EncodableValue;

// More rounds than this per call are spread evenly over its allocations.
constexpr uint64_t kMostRounds = 300;

struct Answer {
  enum Kind { kSuccess, kError, kNotImplemented } kind = kNotImplemented;
  EncodableValue value;  // of a success
  std::string code;      // of an error
};

void PrintTo(const Answer& answer, std::ostream* out) {
  switch (answer.kind) {
    case Answer::kSuccess:
      // The value's alternative: the codec's type, not its contents.
      *out << "success (value of kind " << answer.value.index() << ")";
      return;
    case Answer::kError:
      *out << "error " << answer.code;
      return;
    case Answer::kNotImplemented:
      *out << "not implemented";
      return;
  }
}

bool IsSuccess(const Answer& answer, const EncodableValue& value) {
  return answer.kind == Answer::kSuccess && answer.value == value;
}
bool IsError(const Answer& answer, const std::string& code) {
  return answer.kind == Answer::kError && answer.code == code;
}

// Takes each answer into answers. One that fails while being taken (as the
// client wrapper's encoding may) is not taken, as it would not be sent.
class RecordedResult : public flutter::MethodResult<EncodableValue> {
 public:
  explicit RecordedResult(std::vector<Answer>* answers) : answers_(answers) {}

 protected:
  void SuccessInternal(const EncodableValue* value) override {
    Answer answer;
    answer.kind = Answer::kSuccess;
    if (value != nullptr) answer.value = *value;
    answers_->push_back(std::move(answer));
  }
  void ErrorInternal(const std::string& code, const std::string& /*message*/,
                     const EncodableValue* /*details*/) override {
    Answer answer;
    answer.kind = Answer::kError;
    answer.code = code;
    answers_->push_back(std::move(answer));
  }
  void NotImplementedInternal() override { answers_->push_back(Answer()); }

 private:
  std::vector<Answer>* answers_;
};

// The one answer of a call, and whether the chosen allocation failed in it.
struct Round {
  std::vector<Answer> answers;
  bool escaped = false;
  bool failed = false;
};

Round CallEntry(mvutils::MvUtilsPlugin& plugin, const std::string& method,
                const EncodableValue* argument, uint64_t failing) {
  Round round;
  flutter::MethodCall<EncodableValue> call(
      method, argument ? std::make_unique<EncodableValue>(*argument) : nullptr);
  auto result = std::make_unique<RecordedResult>(&round.answers);
  OperatorNewFailure allocation(failing);
  try {
    plugin.OnMethodCall(call, std::move(result));
  } catch (...) {
    round.escaped = true;
  }
  round.failed = allocation.failed();
  return round;
}

// Calls method once with no failure to count its allocations, then once for
// each of them (or for an even spread of them) with that one failing.
// prepare runs before each call; check judges each answered round.
void SweepAllocations(const std::string& method, const EncodableValue* argument,
                      const std::function<void()>& prepare,
                      const std::function<void(const Answer&, bool failed)>& check) {
  mvutils::MvUtilsPlugin plugin;
  prepare();
  uint64_t allocations = 0;
  {
    std::vector<Answer> answers;
    flutter::MethodCall<EncodableValue> call(
        method, argument ? std::make_unique<EncodableValue>(*argument) : nullptr);
    auto result = std::make_unique<RecordedResult>(&answers);
    OperatorNewFailure counting(0);
    plugin.OnMethodCall(call, std::move(result));
    allocations = counting.count();
  }
  ASSERT_GT(allocations, 0u) << method;
  const uint64_t step = std::max<uint64_t>(1, allocations / kMostRounds);
  std::printf("%s: %llu allocations, every %llu failed in turn\n", method.c_str(),
              static_cast<unsigned long long>(allocations), static_cast<unsigned long long>(step));
  for (uint64_t failing = 1; failing <= allocations + 1; failing += step) {
    prepare();
    const Round round = CallEntry(plugin, method, argument, failing);
    SCOPED_TRACE(testing::Message() << method << " with allocation " << failing << " of "
                                    << allocations << (round.failed ? " failing" : ""));
    ASSERT_FALSE(round.escaped) << "an exception left the entry";
    ASSERT_EQ(round.answers.size(), 1u) << "answered other than once";
    check(round.answers[0], round.failed);
    if (testing::Test::HasFailure()) return;  // the first bad round tells enough
  }
}

// What a call answers with nothing failing.
Answer ReferenceAnswer(const std::string& method, const EncodableValue* argument) {
  mvutils::MvUtilsPlugin plugin;
  const Round round = CallEntry(plugin, method, argument, 0);
  return round.answers.size() == 1 ? round.answers[0] : Answer();
}

std::wstring WindowsFile(const wchar_t* name) {
  wchar_t windows[MAX_PATH] = {};
  GetWindowsDirectoryW(windows, MAX_PATH);
  return std::wstring(windows) + L"\\" + name;
}

std::string Narrow(const std::wstring& text) { return std::string(text.begin(), text.end()); }

EncodableValue NotFound() {
  return EncodableValue(EncodableMap{{EncodableValue("found"), EncodableValue(false)},
                                     {EncodableValue("path"), EncodableValue("")},
                                     {EncodableValue("name"), EncodableValue("")},
                                     {EncodableValue("icon"), EncodableValue("")}});
}

// The inventory entries have no error of their own: what could not be made
// is the empty answer their operations give on failure.
TEST(AllocationFailureTest, InventoryEntriesAnswerTheirEmptyResult) {
  const auto nothing_to_prepare = [] {};

  SweepAllocations("getProcessList", nullptr, nothing_to_prepare,
                   [](const Answer& answer, bool failed) {
                     ASSERT_EQ(answer.kind, Answer::kSuccess) << ::testing::PrintToString(answer);
                     const auto* list = std::get_if<EncodableList>(&answer.value);
                     ASSERT_NE(list, nullptr);
                     EXPECT_EQ(list->empty(), failed) << list->size() << " processes";
                   });

  const EncodableValue notepad(Narrow(WindowsFile(L"notepad.exe")));
  const Answer icon = ReferenceAnswer("getProcessIcon", &notepad);
  ASSERT_EQ(icon.kind, Answer::kSuccess);
  ASSERT_FALSE(icon.value == EncodableValue(""));
  SweepAllocations("getProcessIcon", &notepad, nothing_to_prepare,
                   [&icon](const Answer& answer, bool failed) {
                     EXPECT_TRUE(IsSuccess(answer, failed ? EncodableValue("") : icon.value))
                         << ::testing::PrintToString(answer);
                   });
  const EncodableValue number(5);
  SweepAllocations("getProcessIcon", &number, nothing_to_prepare,
                   [](const Answer& answer, bool failed) {
                     EXPECT_TRUE(IsError(answer, "ICON_FILE_PATH") ||
                                 (failed && IsSuccess(answer, EncodableValue(""))))
                         << ::testing::PrintToString(answer);
                   });

  const Answer resolved = ReferenceAnswer("resolveApp", &notepad);
  ASSERT_EQ(resolved.kind, Answer::kSuccess);
  ASSERT_FALSE(resolved.value == NotFound());
  SweepAllocations("resolveApp", &notepad, nothing_to_prepare,
                   [&resolved](const Answer& answer, bool failed) {
                     EXPECT_TRUE(IsSuccess(answer, failed ? NotFound() : resolved.value))
                         << ::testing::PrintToString(answer);
                   });
  // A name that is nowhere: the whole uninstall scan runs.
  const EncodableValue unknown("mvalloc_never_registered");
  SweepAllocations("resolveApp", &unknown, nothing_to_prepare,
                   [](const Answer& answer, bool /*failed*/) {
                     EXPECT_TRUE(IsSuccess(answer, NotFound())) << ::testing::PrintToString(answer);
                   });

  const Answer region = ReferenceAnswer("getRegionCountry", nullptr);
  const EncodableValue no_region(EncodableMap{{EncodableValue("name"), EncodableValue("")},
                                              {EncodableValue("nation"), EncodableValue("")}});
  SweepAllocations("getRegionCountry", nullptr, nothing_to_prepare,
                   [&region, &no_region](const Answer& answer, bool failed) {
                     EXPECT_TRUE(IsSuccess(answer, failed ? no_region : region.value))
                         << ::testing::PrintToString(answer);
                   });
}

// The names of the client's filters in the engine (universal sublayer, name
// starting with "Mirovel V2 "), sorted. Other software's filters are left
// as they are by every test here.
std::vector<std::wstring> OwnFilterNames() {
  std::vector<std::wstring> names;
  win_resources::ScopedWfpEngine engine;
  EXPECT_EQ(
      FwpmEngineOpen0(nullptr, win_constants::kRpcAuthnWinNt, nullptr, nullptr, engine.receive()),
      0u);
  HANDLE enumeration = nullptr;
  EXPECT_EQ(FwpmFilterCreateEnumHandle0(engine.get(), nullptr, &enumeration), 0u);
  UINT32 count = 0;
  do {
    win_resources::ScopedWfpMemory<FWPM_FILTER0*> page;
    count = 0;
    if (FwpmFilterEnum0(engine.get(), enumeration, 64, page.receive(), &count) != 0) break;
    for (UINT32 i = 0; i < count; ++i) {
      const FWPM_FILTER0& filter = *page.get()[i];
      const std::wstring name = filter.displayData.name ? filter.displayData.name : L"";
      if (filter.subLayerKey == wfp::kSublayerUniversal && name.rfind(L"Mirovel V2 ", 0) == 0) {
        names.push_back(name);
      }
    }
  } while (count == 64);
  FwpmFilterDestroyEnumHandle0(engine.get(), enumeration);
  std::sort(names.begin(), names.end());
  return names;
}

WfpStandInAccounting Accounting() {
  WfpStandInAccounting accounting{};
  EXPECT_EQ(WfpStandInGetAccounting(&accounting), 0u);
  return accounting;
}

class KillSwitchAllocationTest : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(OwnFilterNames(), std::vector<std::wstring>{})
        << "the engine holds filters of the client, which these tests would remove";
  }
  void TearDown() override {
    EXPECT_TRUE(mvutils::DisableKillSwitch().ok()) << "filters of ours stayed after the test";
  }

  // Before a round: none of our filters, then what setup adds; the engine's
  // accounting from here on must come back to where it is.
  static void Prepare(const std::function<void()>& setup = nullptr) {
    EXPECT_TRUE(mvutils::DisableKillSwitch().ok()) << "the round starts with filters of ours";
    if (setup) setup();
    held_before_ = Accounting();
  }

  // Every engine handle, enumeration and memory block of the round is given
  // back.
  static void ExpectNothingHeld() {
    const WfpStandInAccounting accounting = Accounting();
    EXPECT_EQ(accounting.open_engines, held_before_.open_engines);
    EXPECT_EQ(accounting.open_enums, held_before_.open_enums);
    EXPECT_EQ(accounting.open_blocks, held_before_.open_blocks);
  }

  // Our filter names without the adapter's permit, which a lookup that
  // ran out of memory leaves out as a missing adapter.
  static std::vector<std::wstring> NamesBesidesTheAdapter() {
    std::vector<std::wstring> names = OwnFilterNames();
    names.erase(std::remove_if(names.begin(), names.end(),
                               [](const std::wstring& name) {
                                 return name.find(L"VPN Interface") != std::wstring::npos;
                               }),
                names.end());
    return names;
  }

  static WfpStandInAccounting held_before_;
};
WfpStandInAccounting KillSwitchAllocationTest::held_before_{};

const EncodableValue kDone(true);
const std::vector<std::wstring> kSelfFilters = {L"Mirovel V2 Allow Self", L"Mirovel V2 Allow Self"};

TEST_F(KillSwitchAllocationTest, EnableLeavesItsWholePolicyOrNoFilter) {
  const std::wstring folder = test_support::MakeTempDir(L"allocation");
  const std::wstring app = folder + L"a.exe";
  CloseHandle(CreateFileW(app.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr));
  const EncodableValue argument(EncodableMap{
      {EncodableValue("mode"), EncodableValue("PerAppProxyMode.exclude")},
      {EncodableValue("apps"), EncodableValue(EncodableList{EncodableValue(Narrow(app))})},
      {EncodableValue("siteIps"), EncodableValue(EncodableList{EncodableValue("203.0.113.7/24")})},
  });
  Prepare();
  ASSERT_TRUE(IsSuccess(ReferenceAnswer("killSwitchEnable", &argument), kDone));
  const std::vector<std::wstring> policy = NamesBesidesTheAdapter();
  ASSERT_EQ(policy.size(), 12u);  // 10 without the adapter, an app and a site

  SweepAllocations(
      "killSwitchEnable", &argument, [] { Prepare(); },
      [&policy](const Answer& answer, bool /*failed*/) {
        ExpectNothingHeld();
        if (IsSuccess(answer, kDone)) {
          EXPECT_EQ(NamesBesidesTheAdapter(), policy);
        } else {
          EXPECT_TRUE(IsError(answer, "KILL_SWITCH_ENABLE")) << ::testing::PrintToString(answer);
          EXPECT_EQ(OwnFilterNames(), std::vector<std::wstring>{});
        }
      });
  test_support::RemoveTree(folder);
}

TEST_F(KillSwitchAllocationTest, ARangeErrorChangesNoFilter) {
  const EncodableValue list(EncodableList{EncodableValue("PerAppProxyMode.off")});
  SweepAllocations(
      "killSwitchEnable", &list,
      [] { Prepare([] { ASSERT_TRUE(mvutils::ExcludeSelfWfp().ok()); }); },
      [](const Answer& answer, bool failed) {
        ExpectNothingHeld();
        EXPECT_TRUE(IsError(answer, "KILL_SWITCH_RANGE") ||
                    (failed && IsError(answer, "KILL_SWITCH_ENABLE")))
            << ::testing::PrintToString(answer);
        EXPECT_EQ(OwnFilterNames(), kSelfFilters);
      });
}

TEST_F(KillSwitchAllocationTest, DisableLeavesNoFilter) {
  SweepAllocations(
      "killSwitchDisable", nullptr,
      [] {
        Prepare(
            [] { ASSERT_TRUE(mvutils::EnableKillSwitch({}, L"PerAppProxyMode.off", {}).ok()); });
      },
      [](const Answer& answer, bool /*failed*/) {
        ExpectNothingHeld();
        EXPECT_TRUE(IsSuccess(answer, kDone) || IsError(answer, "KILL_SWITCH_DISABLE"))
            << ::testing::PrintToString(answer);
        EXPECT_EQ(OwnFilterNames(), std::vector<std::wstring>{});
      });
}

TEST_F(KillSwitchAllocationTest, SelfRulesAnswerTheirError) {
  SweepAllocations(
      "excludeSelfWFP", nullptr, [] { Prepare(); },
      [](const Answer& answer, bool /*failed*/) {
        ExpectNothingHeld();
        if (IsSuccess(answer, kDone)) {
          EXPECT_EQ(OwnFilterNames(), kSelfFilters);
        } else {
          // As after the step's own failure; an answer that failed after the
          // step leaves both.
          EXPECT_TRUE(IsError(answer, "KILL_SWITCH_SELF")) << ::testing::PrintToString(answer);
          const std::vector<std::wstring> names = OwnFilterNames();
          EXPECT_LE(names.size(), 2u);
          EXPECT_TRUE(std::all_of(names.begin(), names.end(), [](const std::wstring& name) {
            return name == L"Mirovel V2 Allow Self";
          }));
        }
      });
}

// The split-DNS rule of ours: each value of its key as its name, type and
// bytes in hex; none when the key is not there.
using RuleValues = std::vector<std::string>;
constexpr wchar_t kNrptParametersKey[] =
    L"SYSTEM\\CurrentControlSet\\services\\Dnscache\\Parameters";
constexpr wchar_t kNrptRuleKey[] =
    L"SYSTEM\\CurrentControlSet\\services\\Dnscache\\Parameters\\DnsPolicyConfig\\"
    L"{9f1e4b2c-7a3d-4c58-b6e1-2f0a8d5c3719}";

std::optional<RuleValues> OwnRule() {
  HKEY key = nullptr;
  if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, kNrptRuleKey, 0, KEY_READ, &key) != ERROR_SUCCESS) {
    return std::nullopt;
  }
  RuleValues values;
  for (DWORD index = 0;; ++index) {
    wchar_t name[256];
    DWORD name_units = 256;
    BYTE data[4096];
    DWORD type = REG_NONE;
    DWORD bytes = sizeof(data);
    if (RegEnumValueW(key, index, name, &name_units, nullptr, &type, data, &bytes) !=
        ERROR_SUCCESS) {
      break;
    }
    std::string value = Narrow(std::wstring(name, name_units)) + " type " + std::to_string(type);
    for (DWORD i = 0; i < bytes; ++i) {
      char hex[4];
      std::snprintf(hex, sizeof(hex), " %02X", data[i]);
      value += hex;
    }
    values.push_back(std::move(value));
  }
  RegCloseKey(key);
  return values;
}

// A string list for a channel argument.
EncodableValue Strings(std::initializer_list<const char*> texts) {
  EncodableList list;
  for (const char* text : texts) list.push_back(EncodableValue(text));
  return EncodableValue(list);
}

// Each round starts with an earlier rule of ours in force; the prefix's own
// NRPT state is put back at the end.
class NrptAllocationTest : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(saved_.saved()) << "cannot save the prefix's NRPT state: " << saved_.error();
    Prepare();
    earlier_ = OwnRule();
    ASSERT_TRUE(earlier_.has_value());
  }
  void TearDown() override {
    EXPECT_TRUE(saved_.Restore()) << "cannot put the prefix's NRPT state back: " << saved_.error();
  }

  static void Prepare() {
    ASSERT_TRUE(mvutils::SetNrptRules({L"earlier.example"}, {L"10.9.9.9"}).ok());
  }

  test_support::SavedRegistryKey saved_{HKEY_LOCAL_MACHINE, kNrptParametersKey};
  std::optional<RuleValues> earlier_;
};

// A rule is set whole or not at all: a call that fails part-way leaves the
// earlier rule as it was, or no rule of ours, never a key with part of its
// values.
TEST_F(NrptAllocationTest, EnableSetsTheWholeRuleOrNone) {
  const EncodableValue argument(EncodableMap{
      {EncodableValue("domains"), Strings({"corp.example", "*.lab.example"})},
      {EncodableValue("dnsServers"), Strings({"10.8.0.1", "10.8.0.2"})},
  });
  ASSERT_TRUE(IsSuccess(ReferenceAnswer("nrptEnable", &argument), kDone));
  const std::optional<RuleValues> rule = OwnRule();
  ASSERT_TRUE(rule.has_value());
  ASSERT_FALSE(rule == earlier_);

  SweepAllocations(
      "nrptEnable", &argument, [] { Prepare(); },
      [&rule, earlier = earlier_](const Answer& answer, bool /*failed*/) {
        const std::optional<RuleValues> left = OwnRule();
        if (IsSuccess(answer, kDone)) {
          EXPECT_EQ(left, rule);
        } else {
          EXPECT_TRUE(IsError(answer, "NRPT_ENABLE")) << ::testing::PrintToString(answer);
          EXPECT_TRUE(!left || left == earlier)
              << "a failed enable left a rule other than the earlier one: "
              << ::testing::PrintToString(left);
        }
      });
}

// A disable removes the rule or, when it fails, leaves it whole.
TEST_F(NrptAllocationTest, DisableRemovesTheRuleOrLeavesItWhole) {
  const std::optional<RuleValues> earlier = earlier_;
  SweepAllocations(
      "nrptDisable", nullptr, [] { Prepare(); },
      [&earlier](const Answer& answer, bool /*failed*/) {
        if (IsSuccess(answer, kDone)) {
          EXPECT_EQ(OwnRule(), std::nullopt);
        } else {
          EXPECT_TRUE(IsError(answer, "NRPT_DISABLE")) << ::testing::PrintToString(answer);
          const std::optional<RuleValues> left = OwnRule();
          EXPECT_TRUE(!left || left == earlier)
              << "a failed disable left part of the rule: " << ::testing::PrintToString(left);
        }
      });
}

// "success", "error <code>", "not implemented" or "no answer".
void RecordAnswer(const uint8_t* data, size_t size, void* user_data) {
  auto* text = static_cast<std::string*>(user_data);
  // The empty answer of a channel without handler, read as the interface
  // reads it, before any decoding.
  if (size == 0) {
    *text = "not implemented";
    return;
  }
  flutter::MethodResultFunctions<EncodableValue> result(
      [text](const EncodableValue*) { *text = "success"; },
      [text](const std::string& code, const std::string&, const EncodableValue*) {
        *text = "error " + code;
      },
      [text] { *text = "not implemented"; });
  if (!flutter::StandardMethodCodec::GetInstance().DecodeAndProcessResponseEnvelope(data, size,
                                                                                    &result)) {
    *text = "malformed answer";
  }
}

// Registration with one allocation failing: the export throws nothing, and a
// handler is bound only to a plug-in that answers.
TEST(AllocationFailureTest, RegistrationFailsWholeOrNotAtAll) {
  const auto register_once = [](uint64_t failing, bool* failed) -> uint64_t {
    auto engine = FlutterStandInEngineCreate(nullptr);
    FlutterDesktopPluginRegistrarRef registrar =
        FlutterStandInEngineGetPluginRegistrar(engine, "MvUtilsPlugin");
    bool escaped = false;
    uint64_t allocations = 0;
    {
      OperatorNewFailure allocation(failing);
      try {
        MvUtilsPluginCApiRegisterWithRegistrar(registrar);
      } catch (...) {
        escaped = true;
      }
      *failed = allocation.failed();
      allocations = allocation.count();
    }
    EXPECT_FALSE(escaped) << "an exception left the export";
    const int handlers = FlutterStandInChannelHandlerCount(engine);
    if (!*failed) {
      EXPECT_EQ(handlers, 1);
    }
    if (handlers == 1) {
      flutter::MethodCall<EncodableValue> call("getRegionCountry", nullptr);
      auto message = flutter::StandardMethodCodec::GetInstance().EncodeMethodCall(call);
      std::string answer = "no answer";
      FlutterStandInSendToPlugins(engine, "mvutils", message->data(), message->size(), RecordAnswer,
                                  &answer);
      EXPECT_EQ(answer, "success");
    }
    FlutterStandInEngineDestroy(engine);
    return allocations;
  };
  bool failed = false;
  register_once(0, &failed);  // first uses (the registrar manager) allocate once
  const uint64_t allocations = register_once(0, &failed);
  ASSERT_GT(allocations, 0u);
  for (uint64_t failing = 1; failing <= allocations; ++failing) {
    SCOPED_TRACE(testing::Message() << "allocation " << failing << " of " << allocations);
    register_once(failing, &failed);
    EXPECT_TRUE(failed);
    if (HasFailure()) return;
  }
}

}  // namespace
}  // namespace mvutils_test
