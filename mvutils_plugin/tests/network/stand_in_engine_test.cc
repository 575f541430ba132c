// The stand-in engine refuses what the real one refuses, with the documented
// results, so that a fault of ours against it shows here and not first on
// Windows: sublayer management, lifetimes of the objects that refer to each
// other, and what a dynamic session may delete.
#include <windows.h>

#include <fwpmu.h>

#include <gtest/gtest.h>
#include <win_constants/sdk_constants.h>
#include <win_resources/scoped_wfp.h>

#include <string>

#include "engine_fixture.h"

namespace wfp = win_constants::wfp;

namespace mvutils_test {
namespace {

using win_resources::ScopedWfpEngine;
using win_resources::ScopedWfpMemory;

constexpr GUID kSublayer = {
    0x2c7f1d62, 0x8e53, 0x4d2f, {0xab, 0x44, 0x62, 0x1e, 0x70, 0x32, 0x99, 0x01}};
constexpr GUID kPersistentSublayer = {
    0x2c7f1d62, 0x8e53, 0x4d2f, {0xab, 0x44, 0x62, 0x1e, 0x70, 0x32, 0x99, 0x02}};
constexpr GUID kUnknownSublayer = {
    0x2c7f1d62, 0x8e53, 0x4d2f, {0xab, 0x44, 0x62, 0x1e, 0x70, 0x32, 0x99, 0x03}};
constexpr GUID kProvider = {
    0x2c7f1d62, 0x8e53, 0x4d2f, {0xab, 0x44, 0x62, 0x1e, 0x70, 0x32, 0x99, 0x04}};
constexpr GUID kDynamicSublayer = {
    0x2c7f1d62, 0x8e53, 0x4d2f, {0xab, 0x44, 0x62, 0x1e, 0x70, 0x32, 0x99, 0x05}};

DWORD Code(HRESULT result) { return static_cast<DWORD>(result); }

ScopedWfpEngine Open(bool dynamic = false) {
  FWPM_SESSION0 session{};
  session.flags = dynamic ? wfp::kSessionFlagDynamic : 0;
  ScopedWfpEngine engine;
  EXPECT_EQ(0u, FwpmEngineOpen0(nullptr, win_constants::kRpcAuthnWinNt, nullptr, &session,
                                engine.receive()));
  return engine;
}

DWORD AddSublayerTo(HANDLE engine, const GUID& key, const wchar_t* name, uint32_t flags = 0,
                    const GUID* provider = nullptr) {
  std::wstring text = name == nullptr ? L"" : name;
  FWPM_SUBLAYER0 sublayer{};
  sublayer.subLayerKey = key;
  sublayer.displayData.name = name == nullptr ? nullptr : text.data();
  sublayer.flags = static_cast<decltype(sublayer.flags)>(flags);
  sublayer.providerKey = const_cast<GUID*>(provider);
  sublayer.weight = 0x4000;
  return FwpmSubLayerAdd0(engine, &sublayer, nullptr);
}

// A permit with no conditions in sublayer; its id in *id.
DWORD AddFilterTo(HANDLE engine, const GUID& sublayer, uint32_t flags = 0, UINT64* id = nullptr) {
  std::wstring name = L"Stand-in test permit";
  FWPM_FILTER0 filter{};
  filter.displayData.name = name.data();
  filter.flags = flags;
  filter.layerKey = wfp::kLayerAleFlowEstablishedV4;
  filter.subLayerKey = sublayer;
  filter.action.type = FWP_ACTION_PERMIT;
  return FwpmFilterAdd0(engine, &filter, nullptr, id);
}

class StandInEngineTest : public EngineTest {};

TEST_F(StandInEngineTest, SublayerCallsGiveTheDocumentedResults) {
  ScopedWfpEngine engine = Open();
  const struct {
    const char* label;
    DWORD (*call)(HANDLE);
    DWORD expected;
  } calls[] = {
      {"add", [](HANDLE e) { return AddSublayerTo(e, kSublayer, L"Test sublayer"); }, 0},
      {"add an existing key",
       [](HANDLE e) { return AddSublayerTo(e, kSublayer, L"Test sublayer"); },
       Code(FWP_E_ALREADY_EXISTS)},
      {"add the built-in one",
       [](HANDLE e) { return AddSublayerTo(e, wfp::kSublayerUniversal, L"Mine"); },
       Code(FWP_E_ALREADY_EXISTS)},
      {"add without a name", [](HANDLE e) { return AddSublayerTo(e, kUnknownSublayer, nullptr); },
       Code(FWP_E_NULL_DISPLAY_NAME)},
      {"add with unknown flags",
       [](HANDLE e) { return AddSublayerTo(e, kUnknownSublayer, L"Flags", 0x8); },
       Code(FWP_E_INVALID_FLAGS)},
      {"add for an unregistered provider",
       [](HANDLE e) { return AddSublayerTo(e, kUnknownSublayer, L"Owned", 0, &kProvider); },
       Code(FWP_E_PROVIDER_NOT_FOUND)},
      {"filter in an unknown sublayer", [](HANDLE e) { return AddFilterTo(e, kUnknownSublayer); },
       Code(FWP_E_SUBLAYER_NOT_FOUND)},
      {"filter in the new sublayer", [](HANDLE e) { return AddFilterTo(e, kSublayer); }, 0},
      {"persistent filter in a static sublayer",
       [](HANDLE e) { return AddFilterTo(e, kSublayer, wfp::kFilterFlagPersistent); },
       Code(FWP_E_LIFETIME_MISMATCH)},
      {"delete a sublayer that holds a filter",
       [](HANDLE e) { return FwpmSubLayerDeleteByKey0(e, &kSublayer); }, Code(FWP_E_IN_USE)},
      {"delete an unknown sublayer",
       [](HANDLE e) { return FwpmSubLayerDeleteByKey0(e, &kUnknownSublayer); },
       Code(FWP_E_SUBLAYER_NOT_FOUND)},
      {"delete the built-in sublayer",
       [](HANDLE e) { return FwpmSubLayerDeleteByKey0(e, &wfp::kSublayerUniversal); },
       Code(FWP_E_BUILTIN_OBJECT)},
      {"get an unknown sublayer",
       [](HANDLE e) {
         FWPM_SUBLAYER0* sublayer = nullptr;
         return FwpmSubLayerGetByKey0(e, &kUnknownSublayer, &sublayer);
       },
       Code(FWP_E_SUBLAYER_NOT_FOUND)},
      {"persistent sublayer",
       [](HANDLE e) {
         return AddSublayerTo(e, kPersistentSublayer, L"Kept", wfp::kSublayerFlagPersistent);
       },
       0},
      {"persistent filter in it",
       [](HANDLE e) { return AddFilterTo(e, kPersistentSublayer, wfp::kFilterFlagPersistent); }, 0},
  };
  for (const auto& call : calls) {
    SCOPED_TRACE(call.label);
    EXPECT_EQ(call.expected, call.call(engine.get()));
  }

  // Once its filter is gone, the sublayer can go.
  for (const FilterView& filter : AddedFilters()) {
    if (filter.sublayer == kSublayer) {
      EXPECT_EQ(0u, FwpmFilterDeleteById0(engine.get(), filter.id));
    }
  }
  EXPECT_EQ(0u, FwpmSubLayerDeleteByKey0(engine.get(), &kSublayer));
  EXPECT_EQ(Code(FWP_E_SUBLAYER_NOT_FOUND), FwpmSubLayerDeleteByKey0(engine.get(), &kSublayer));
}

TEST_F(StandInEngineTest, ASublayerReadsBackAsAddedInEngineMemory) {
  ScopedWfpEngine engine = Open();
  std::wstring name = L"Other VPN client";
  std::wstring description = L"Split tunnel";
  FWPM_SUBLAYER0 added{};
  added.subLayerKey = kSublayer;
  added.displayData.name = name.data();
  added.displayData.description = description.data();
  added.weight = 0x9123;
  ASSERT_EQ(0u, FwpmSubLayerAdd0(engine.get(), &added, nullptr));

  const int64_t blocks_before = Accounting().open_blocks;
  {
    ScopedWfpMemory<FWPM_SUBLAYER0> read;
    ASSERT_EQ(0u, FwpmSubLayerGetByKey0(engine.get(), &kSublayer, read.receive()));
    EXPECT_TRUE(read.get()->subLayerKey == kSublayer);
    EXPECT_EQ(name, read.get()->displayData.name);
    EXPECT_EQ(description, read.get()->displayData.description);
    EXPECT_EQ(0x9123, read.get()->weight);
    EXPECT_EQ(0u, static_cast<uint32_t>(read.get()->flags));
    EXPECT_EQ(blocks_before + 1, Accounting().open_blocks) << "the caller frees it";
  }
  EXPECT_EQ(blocks_before, Accounting().open_blocks);
}

// Objects of a dynamic session go with it, and such a session deletes only
// what it added itself.
TEST_F(StandInEngineTest, ADynamicSessionOwnsWhatItAdds) {
  ScopedWfpEngine statics = Open();
  UINT64 static_filter = 0;
  ASSERT_EQ(0u, AddFilterTo(statics.get(), wfp::kSublayerUniversal, 0, &static_filter));
  {
    ScopedWfpEngine dynamic = Open(true);
    ScopedWfpEngine other = Open(true);
    ASSERT_EQ(0u, AddSublayerTo(dynamic.get(), kDynamicSublayer, L"Session sublayer"));
    UINT64 dynamic_filter = 0;
    ASSERT_EQ(0u, AddFilterTo(dynamic.get(), kDynamicSublayer, 0, &dynamic_filter));
    EXPECT_EQ(Code(FWP_E_LIFETIME_MISMATCH), AddFilterTo(statics.get(), kDynamicSublayer))
        << "a static filter in a dynamic sublayer";
    EXPECT_EQ(Code(FWP_E_LIFETIME_MISMATCH), AddFilterTo(other.get(), kDynamicSublayer))
        << "another session's filter in it";
    EXPECT_EQ(Code(FWP_E_DYNAMIC_SESSION_IN_PROGRESS),
              AddSublayerTo(dynamic.get(), kSublayer, L"Kept", wfp::kSublayerFlagPersistent));
    EXPECT_EQ(Code(FWP_E_WRONG_SESSION), FwpmFilterDeleteById0(other.get(), dynamic_filter));
    EXPECT_EQ(Code(FWP_E_WRONG_SESSION), FwpmSubLayerDeleteByKey0(other.get(), &kDynamicSublayer));
    EXPECT_EQ(Code(FWP_E_DYNAMIC_SESSION_IN_PROGRESS),
              FwpmFilterDeleteById0(dynamic.get(), static_filter));
    EXPECT_EQ(2u, AddedFilters().size());
  }
  EXPECT_EQ(1u, AddedFilters().size()) << "the session's filter went with it";
  FWPM_SUBLAYER0* gone = nullptr;
  EXPECT_EQ(Code(FWP_E_SUBLAYER_NOT_FOUND),
            FwpmSubLayerGetByKey0(statics.get(), &kDynamicSublayer, &gone));
}

}  // namespace
}  // namespace mvutils_test
