#include "engine_state.h"

#include <gtest/gtest.h>
#include <win_constants/sdk_constants.h>
#include <win_resources/scoped_wfp.h>

#include <algorithm>

namespace wfp = win_constants::wfp;

namespace mvutils_test {

namespace {

using win_resources::ScopedWfpEngine;
using win_resources::ScopedWfpMemory;

constexpr wchar_t kOwnPrefix[] = L"Mirovel V2 ";
constexpr UINT32 kPageSize = 100;

ScopedWfpEngine OpenEngine() {
  ScopedWfpEngine engine;
  EXPECT_EQ(0u, FwpmEngineOpen0(nullptr, win_constants::kRpcAuthnWinNt, nullptr, nullptr,
                                engine.receive()));
  return engine;
}

std::wstring TextOf(const wchar_t* text) { return text == nullptr ? std::wstring() : text; }

// One condition with the value it points at.
struct Condition {
  GUID field{};
  FWP_MATCH_TYPE match = FWP_MATCH_EQUAL;
  FWP_DATA_TYPE type = FWP_EMPTY;
  uint64_t scalar = 0;
  FWP_V4_ADDR_AND_MASK mask{};
  std::vector<uint8_t> blob;
};

}  // namespace

struct EngineState::Filter {
  uint64_t id;
  GUID key;
  bool has_name;
  std::wstring name;
  bool has_description;
  std::wstring description;
  UINT32 flags;
  GUID layer;
  GUID sublayer;
  FWP_DATA_TYPE weight_type;
  uint64_t weight;
  FWP_ACTION_TYPE action;
  std::vector<Condition> conditions;

  explicit Filter(const FWPM_FILTER0& from)
      : id(from.filterId),
        key(from.filterKey),
        has_name(from.displayData.name != nullptr),
        name(TextOf(from.displayData.name)),
        has_description(from.displayData.description != nullptr),
        description(TextOf(from.displayData.description)),
        flags(from.flags),
        layer(from.layerKey),
        sublayer(from.subLayerKey),
        weight_type(from.weight.type),
        weight(from.weight.type == FWP_UINT64  ? *from.weight.uint64
               : from.weight.type == FWP_UINT8 ? from.weight.uint8
                                               : 0),
        action(from.action.type) {
    for (UINT32 i = 0; i < from.numFilterConditions; ++i) {
      const FWPM_FILTER_CONDITION0& source = from.filterCondition[i];
      const FWP_CONDITION_VALUE0& value = source.conditionValue;
      Condition copy;
      copy.field = source.fieldKey;
      copy.match = source.matchType;
      copy.type = value.type;
      switch (value.type) {
        case FWP_UINT8:
          copy.scalar = value.uint8;
          break;
        case FWP_UINT16:
          copy.scalar = value.uint16;
          break;
        case FWP_UINT32:
          copy.scalar = value.uint32;
          break;
        case FWP_UINT64:
          copy.scalar = *value.uint64;
          break;
        case FWP_V4_ADDR_MASK:
          copy.mask = *value.v4AddrMask;
          break;
        case FWP_BYTE_BLOB_TYPE:
          copy.blob.assign(value.byteBlob->data, value.byteBlob->data + value.byteBlob->size);
          break;
        default:
          ADD_FAILURE() << "a condition value of type " << value.type << " cannot be copied";
      }
      conditions.push_back(std::move(copy));
    }
  }

  bool IsOwn() const {
    return sublayer == wfp::kSublayerUniversal && has_name && name.rfind(kOwnPrefix, 0) == 0;
  }

  DWORD AddTo(HANDLE engine) const {
    std::wstring name_text = name;
    std::wstring description_text = description;
    uint64_t weight_value = weight;
    std::vector<FWPM_FILTER_CONDITION0> records(conditions.size());
    std::vector<uint64_t> scalars(conditions.size());
    std::vector<FWP_V4_ADDR_AND_MASK> masks(conditions.size());
    std::vector<std::vector<uint8_t>> blob_bytes(conditions.size());
    std::vector<FWP_BYTE_BLOB> blobs(conditions.size());
    for (size_t i = 0; i < conditions.size(); ++i) {
      const Condition& from = conditions[i];
      FWPM_FILTER_CONDITION0& to = records[i];
      to.fieldKey = from.field;
      to.matchType = from.match;
      to.conditionValue.type = from.type;
      scalars[i] = from.scalar;
      masks[i] = from.mask;
      blob_bytes[i] = from.blob;
      blobs[i] = {static_cast<UINT32>(blob_bytes[i].size()), blob_bytes[i].data()};
      switch (from.type) {
        case FWP_UINT8:
          to.conditionValue.uint8 = static_cast<UINT8>(from.scalar);
          break;
        case FWP_UINT16:
          to.conditionValue.uint16 = static_cast<UINT16>(from.scalar);
          break;
        case FWP_UINT32:
          to.conditionValue.uint32 = static_cast<UINT32>(from.scalar);
          break;
        case FWP_UINT64:
          to.conditionValue.uint64 = &scalars[i];
          break;
        case FWP_V4_ADDR_MASK:
          to.conditionValue.v4AddrMask = &masks[i];
          break;
        case FWP_BYTE_BLOB_TYPE:
          to.conditionValue.byteBlob = &blobs[i];
          break;
        default:
          break;
      }
    }
    FWPM_FILTER0 record{};
    record.filterKey = key;
    record.displayData.name = has_name ? name_text.data() : nullptr;
    record.displayData.description = has_description ? description_text.data() : nullptr;
    record.flags = flags;
    record.layerKey = layer;
    record.subLayerKey = sublayer;
    record.weight.type = weight_type;
    if (weight_type == FWP_UINT64) record.weight.uint64 = &weight_value;
    if (weight_type == FWP_UINT8) record.weight.uint8 = static_cast<UINT8>(weight);
    record.numFilterConditions = static_cast<UINT32>(records.size());
    record.filterCondition = records.empty() ? nullptr : records.data();
    record.action.type = action;
    return FwpmFilterAdd0(engine, &record, nullptr, nullptr);
  }
};

struct EngineState::Sublayer {
  GUID key;
  std::wstring name;
  bool has_description;
  std::wstring description;
  UINT32 flags;
  UINT16 weight;

  explicit Sublayer(const FWPM_SUBLAYER0& from)
      : key(from.subLayerKey),
        name(TextOf(from.displayData.name)),
        has_description(from.displayData.description != nullptr),
        description(TextOf(from.displayData.description)),
        flags(from.flags),
        weight(from.weight) {}

  DWORD AddTo(HANDLE engine) const {
    std::wstring name_text = name;
    std::wstring description_text = description;
    FWPM_SUBLAYER0 record{};
    record.subLayerKey = key;
    record.displayData.name = name_text.data();
    record.displayData.description = has_description ? description_text.data() : nullptr;
    record.flags = static_cast<decltype(record.flags)>(flags);
    record.weight = weight;
    return FwpmSubLayerAdd0(engine, &record, nullptr);
  }
};

EngineState::EngineState() = default;
EngineState::~EngineState() = default;
EngineState::EngineState(EngineState&&) noexcept = default;
EngineState& EngineState::operator=(EngineState&&) noexcept = default;

// static
EngineState EngineState::Read() {
  EngineState state;
  ScopedWfpEngine engine = OpenEngine();
  HANDLE enumeration = nullptr;
  EXPECT_EQ(0u, FwpmSubLayerCreateEnumHandle0(engine.get(), nullptr, &enumeration));
  UINT32 count = 0;
  do {
    ScopedWfpMemory<FWPM_SUBLAYER0*> page;
    count = 0;
    EXPECT_EQ(0u, FwpmSubLayerEnum0(engine.get(), enumeration, kPageSize, page.receive(), &count));
    for (UINT32 i = 0; i < count; ++i) {
      state.sublayers_.push_back(std::make_unique<Sublayer>(*page.get()[i]));
    }
  } while (count == kPageSize);
  FwpmSubLayerDestroyEnumHandle0(engine.get(), enumeration);

  enumeration = nullptr;
  EXPECT_EQ(0u, FwpmFilterCreateEnumHandle0(engine.get(), nullptr, &enumeration));
  do {
    ScopedWfpMemory<FWPM_FILTER0*> page;
    count = 0;
    EXPECT_EQ(0u, FwpmFilterEnum0(engine.get(), enumeration, kPageSize, page.receive(), &count));
    for (UINT32 i = 0; i < count; ++i) {
      state.filters_.push_back(std::make_unique<Filter>(*page.get()[i]));
    }
  } while (count == kPageSize);
  FwpmFilterDestroyEnumHandle0(engine.get(), enumeration);
  return state;
}

EngineState EngineState::WithoutOwnFilters() const {
  EngineState state;
  for (const auto& sublayer : sublayers_)
    state.sublayers_.push_back(std::make_unique<Sublayer>(*sublayer));
  for (const auto& filter : filters_) {
    if (!filter->IsOwn()) state.filters_.push_back(std::make_unique<Filter>(*filter));
  }
  return state;
}

void EngineState::Restore() const {
  const EngineState now = Read();
  ScopedWfpEngine engine = OpenEngine();
  auto has_sublayer = [](const EngineState& state, const GUID& key) {
    return std::any_of(state.sublayers_.begin(), state.sublayers_.end(),
                       [&](const auto& sublayer) { return sublayer->key == key; });
  };
  for (const auto& filter : now.filters_) {
    if (!HoldsFilter(filter->key)) {
      EXPECT_EQ(0u, FwpmFilterDeleteById0(engine.get(), filter->id)) << "removing " << filter->name;
    }
  }
  for (const auto& sublayer : now.sublayers_) {
    if (!has_sublayer(*this, sublayer->key)) {
      EXPECT_EQ(0u, FwpmSubLayerDeleteByKey0(engine.get(), &sublayer->key))
          << "removing sublayer " << sublayer->name;
    }
  }
  for (const auto& sublayer : sublayers_) {
    if (!has_sublayer(now, sublayer->key)) {
      EXPECT_EQ(0u, sublayer->AddTo(engine.get())) << "restoring sublayer " << sublayer->name;
    }
  }
  for (const auto& filter : filters_) {
    if (!now.HoldsFilter(filter->key)) {
      EXPECT_EQ(0u, filter->AddTo(engine.get())) << "restoring " << filter->name;
    }
  }
}

bool EngineState::HoldsFilter(const GUID& key) const {
  return std::any_of(filters_.begin(), filters_.end(),
                     [&](const auto& filter) { return filter->key == key; });
}

size_t EngineState::filter_count() const { return filters_.size(); }

std::vector<std::wstring> EngineState::FiltersMissingFrom(const EngineState& now) const {
  std::vector<std::wstring> missing;
  for (const auto& filter : filters_) {
    if (!now.HoldsFilter(filter->key)) missing.push_back(filter->name);
  }
  return missing;
}

}  // namespace mvutils_test
