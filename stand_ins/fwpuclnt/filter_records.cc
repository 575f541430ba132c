#include "filter_records.h"

#include <win_constants/sdk_constants.h>

#include <cstring>
#include <iterator>

namespace wfp = win_constants::wfp;

namespace wfp_stand_in {

namespace {

// The layers this engine models: the ALE layers where a real machine's
// filters sit. Address conditions at the IPv6 layers take IPv6 values, which
// are not modelled here.
struct LayerRule {
  const GUID* layer;
  const char* name;
  bool v6;
};
const LayerRule kLayers[] = {
    {&wfp::kLayerAleAuthConnectV4, "ALE_AUTH_CONNECT_V4", false},
    {&wfp::kLayerAleAuthConnectV6, "ALE_AUTH_CONNECT_V6", true},
    {&wfp::kLayerAleAuthRecvAcceptV4, "ALE_AUTH_RECV_ACCEPT_V4", false},
    {&wfp::kLayerAleAuthRecvAcceptV6, "ALE_AUTH_RECV_ACCEPT_V6", true},
    {&wfp::kLayerAleFlowEstablishedV4, "ALE_FLOW_ESTABLISHED_V4", false},
    {&wfp::kLayerAleFlowEstablishedV6, "ALE_FLOW_ESTABLISHED_V6", true},
};

// The fields that all of these layers offer and the value types each accepts
// with FWP_MATCH_EQUAL (at the IPv4 layers for the address fields).
struct FieldRule {
  const GUID* field;
  const char* name;
  FWP_DATA_TYPE type;
  FWP_DATA_TYPE other_type;  // FWP_EMPTY: none
  bool address;
};
const FieldRule kFields[] = {
    {&wfp::kConditionAleAppId, "ALE_APP_ID", FWP_BYTE_BLOB_TYPE, FWP_EMPTY, false},
    {&wfp::kConditionIpLocalAddress, "IP_LOCAL_ADDRESS", FWP_UINT32, FWP_V4_ADDR_MASK, true},
    {&wfp::kConditionIpRemoteAddress, "IP_REMOTE_ADDRESS", FWP_UINT32, FWP_V4_ADDR_MASK, true},
    {&wfp::kConditionIpLocalInterface, "IP_LOCAL_INTERFACE", FWP_UINT64, FWP_EMPTY, false},
    {&wfp::kConditionIpLocalPort, "IP_LOCAL_PORT", FWP_UINT16, FWP_EMPTY, false},
    {&wfp::kConditionIpRemotePort, "IP_REMOTE_PORT", FWP_UINT16, FWP_EMPTY, false},
    {&wfp::kConditionIpProtocol, "IP_PROTOCOL", FWP_UINT8, FWP_EMPTY, false},
};

constexpr UINT32 kKnownFilterFlags =
    wfp::kFilterFlagPersistent | wfp::kFilterFlagBoottime | wfp::kFilterFlagClearActionRight;

const LayerRule* FindLayer(const GUID& layer) {
  for (const LayerRule& rule : kLayers) {
    if (*rule.layer == layer) return &rule;
  }
  return nullptr;
}

const FieldRule* FindField(const GUID& field) {
  for (const FieldRule& rule : kFields) {
    if (*rule.field == field) return &rule;
  }
  return nullptr;
}

// The low 60 bits the engine generates for a filter submitted with an empty
// or a range weight, from how specifically its conditions check a flow: more
// fields first, then more bits of the flow pinned down. The documentation
// gives no formula; this one keeps every generated weight below 2^60.
uint64_t AutomaticWeight(const FWPM_FILTER0& filter) {
  uint64_t fields = 0;
  uint64_t bits = 0;
  for (UINT32 i = 0; i < filter.numFilterConditions; ++i) {
    const FWPM_FILTER_CONDITION0& condition = filter.filterCondition[i];
    if (i == 0 || condition.fieldKey != filter.filterCondition[i - 1].fieldKey) ++fields;
    switch (condition.conditionValue.type) {
      case FWP_UINT8:
        bits += 8;
        break;
      case FWP_UINT16:
        bits += 16;
        break;
      case FWP_UINT32:
        bits += 32;
        break;
      case FWP_V4_ADDR_MASK: {
        uint32_t mask = condition.conditionValue.v4AddrMask->mask;
        while (mask != 0) {
          bits += mask & 1;
          mask >>= 1;
        }
        break;
      }
      default:  // FWP_UINT64, FWP_BYTE_BLOB_TYPE
        bits += 64;
        break;
    }
  }
  return (fields << 48) | (bits << 32);
}

bool IsContiguousMask(uint32_t mask) {
  uint32_t inverted = ~mask;
  return (inverted & (inverted + 1)) == 0;
}

DWORD CheckCondition(const LayerRule& layer, const FWPM_FILTER_CONDITION0& condition) {
  const FieldRule* rule = FindField(condition.fieldKey);
  if (rule == nullptr) return static_cast<DWORD>(FWP_E_CONDITION_NOT_FOUND);
  if (condition.matchType != FWP_MATCH_EQUAL) return static_cast<DWORD>(FWP_E_MATCH_TYPE_MISMATCH);
  const FWP_CONDITION_VALUE0& value = condition.conditionValue;
  if (rule->address && layer.v6) {
    bool v6_value = value.type == FWP_BYTE_ARRAY16_TYPE || value.type == FWP_V6_ADDR_MASK;
    return v6_value ? ERROR_NOT_SUPPORTED : static_cast<DWORD>(FWP_E_TYPE_MISMATCH);
  }
  if (value.type != rule->type &&
      (rule->other_type == FWP_EMPTY || value.type != rule->other_type)) {
    return static_cast<DWORD>(FWP_E_TYPE_MISMATCH);
  }
  switch (value.type) {
    case FWP_BYTE_BLOB_TYPE:
      if (value.byteBlob == nullptr) return static_cast<DWORD>(FWP_E_NULL_POINTER);
      if (value.byteBlob->size != 0 && value.byteBlob->data == nullptr) {
        return static_cast<DWORD>(FWP_E_NULL_POINTER);
      }
      if (value.byteBlob->size == 0) return static_cast<DWORD>(FWP_E_ZERO_LENGTH_ARRAY);
      break;
    case FWP_UINT64:
      if (value.uint64 == nullptr) return static_cast<DWORD>(FWP_E_NULL_POINTER);
      break;
    case FWP_V4_ADDR_MASK:
      if (value.v4AddrMask == nullptr) return static_cast<DWORD>(FWP_E_NULL_POINTER);
      if (!IsContiguousMask(value.v4AddrMask->mask)) {
        return static_cast<DWORD>(FWP_E_INVALID_NET_MASK);
      }
      break;
    default:
      break;
  }
  return 0;
}

// Bump allocation inside one block; with a null base it only measures.
class Arena {
 public:
  explicit Arena(uint8_t* base) : base_(base) {}
  void* Take(size_t bytes) {
    used_ = (used_ + 15) & ~size_t{15};
    void* place = base_ == nullptr ? nullptr : base_ + used_;
    used_ += bytes;
    return place;
  }
  size_t used() const { return used_; }

 private:
  uint8_t* base_;
  size_t used_ = 0;
};

// The places of one filter record in a page, taken in this order; all null
// when the arena only measures.
struct FilterPlaces {
  FWPM_FILTER0* filter;
  wchar_t* name;
  UINT64* weight;
  UINT64* effective_weight;
  FWPM_FILTER_CONDITION0* conditions;
};

FilterPlaces TakeFilterPlaces(const StoredFilter& stored, Arena& arena) {
  FilterPlaces places{};
  places.filter = static_cast<FWPM_FILTER0*>(arena.Take(sizeof(FWPM_FILTER0)));
  places.name = static_cast<wchar_t*>(arena.Take((stored.name_length + 1) * sizeof(wchar_t)));
  places.weight = static_cast<UINT64*>(arena.Take(sizeof(UINT64)));
  places.effective_weight = static_cast<UINT64*>(arena.Take(sizeof(UINT64)));
  places.conditions = static_cast<FWPM_FILTER_CONDITION0*>(
      arena.Take(sizeof(FWPM_FILTER_CONDITION0) * stored.num_conditions));
  return places;
}

// Writes the record of stored and its name and weights into places; the
// conditions are written one by one (WriteCondition).
void WriteFilterRecord(const StoredFilter& stored, const FilterPlaces& places) {
  FWPM_FILTER0* filter = places.filter;
  std::memset(filter, 0, sizeof(*filter));
  std::memcpy(places.name, stored.pool + stored.name_offset, stored.name_length * sizeof(wchar_t));
  places.name[stored.name_length] = L'\0';
  filter->filterKey = stored.key;
  filter->displayData.name = places.name;
  filter->flags = stored.flags;
  filter->layerKey = stored.layer;
  filter->subLayerKey = stored.sublayer;
  *places.weight = stored.weight;
  *places.effective_weight = stored.effective_weight;
  filter->weight.type = static_cast<FWP_DATA_TYPE>(stored.weight_type);
  if (stored.weight_type == FWP_UINT64) filter->weight.uint64 = places.weight;
  if (stored.weight_type == FWP_UINT8) filter->weight.uint8 = static_cast<UINT8>(stored.weight);
  filter->numFilterConditions = stored.num_conditions;
  filter->filterCondition = stored.num_conditions == 0 ? nullptr : places.conditions;
  filter->action.type = stored.action;
  filter->filterId = stored.id;
  filter->effectiveWeight.type = FWP_UINT64;
  filter->effectiveWeight.uint64 = places.effective_weight;
}

// Takes the place that the value of condition needs beyond the condition
// itself: null for a value held inline (or when the arena only measures).
void* TakeValuePlace(const StoredCondition& condition, Arena& arena) {
  switch (condition.type) {
    case FWP_UINT64:
      return arena.Take(sizeof(UINT64));
    case FWP_V4_ADDR_MASK:
      return arena.Take(sizeof(FWP_V4_ADDR_AND_MASK));
    case FWP_BYTE_BLOB_TYPE:
      return arena.Take(sizeof(FWP_BYTE_BLOB) + condition.blob_size);
    default:
      return nullptr;
  }
}

// Writes condition from of stored into to, its value at value_place
// (TakeValuePlace) where it is not held inline.
void WriteCondition(const StoredFilter& stored, const StoredCondition& from, void* value_place,
                    FWPM_FILTER_CONDITION0& to) {
  std::memset(&to, 0, sizeof(to));
  to.fieldKey = from.field;
  to.matchType = static_cast<FWP_MATCH_TYPE>(from.match_type);
  to.conditionValue.type = static_cast<FWP_DATA_TYPE>(from.type);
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
      *static_cast<UINT64*>(value_place) = from.scalar;
      to.conditionValue.uint64 = static_cast<UINT64*>(value_place);
      break;
    case FWP_V4_ADDR_MASK: {
      auto* mask = static_cast<FWP_V4_ADDR_AND_MASK*>(value_place);
      mask->addr = from.address;
      mask->mask = from.mask;
      to.conditionValue.v4AddrMask = mask;
      break;
    }
    case FWP_BYTE_BLOB_TYPE: {
      auto* blob = static_cast<FWP_BYTE_BLOB*>(value_place);
      blob->size = from.blob_size;
      blob->data = reinterpret_cast<UINT8*>(blob + 1);
      std::memcpy(blob->data, stored.pool + from.blob_offset, from.blob_size);
      to.conditionValue.byteBlob = blob;
      break;
    }
    default:
      break;
  }
}

// Lays out one filter in arena: its record, name, weights and conditions,
// then each condition's value. Returns the record, null when the arena only
// measures.
FWPM_FILTER0* LayOutFilter(const StoredFilter& stored, Arena& arena) {
  FilterPlaces places = TakeFilterPlaces(stored, arena);
  if (places.filter != nullptr) WriteFilterRecord(stored, places);
  for (uint32_t c = 0; c < stored.num_conditions; ++c) {
    void* value_place = TakeValuePlace(stored.conditions[c], arena);
    if (places.filter == nullptr) continue;
    WriteCondition(stored, stored.conditions[c], value_place, places.conditions[c]);
  }
  return places.filter;
}

// Lays out one page in arena: the pointer array, then each filter; pointers
// are written only when the arena has a base.
FWPM_FILTER0** LayOut(const StoredFilter* const* filters, size_t count, Arena& arena) {
  auto** array = static_cast<FWPM_FILTER0**>(arena.Take(sizeof(FWPM_FILTER0*) * count));
  for (size_t i = 0; i < count; ++i) {
    FWPM_FILTER0* filter = LayOutFilter(*filters[i], arena);
    if (filter != nullptr) array[i] = filter;
  }
  return array;
}

}  // namespace

DWORD CheckFilter(const FWPM_FILTER0& filter) {
  if (filter.displayData.name == nullptr) return static_cast<DWORD>(FWP_E_NULL_DISPLAY_NAME);
  if ((filter.flags & ~kKnownFilterFlags) != 0) return static_cast<DWORD>(FWP_E_INVALID_FLAGS);
  constexpr UINT32 kLifetimeFlags = wfp::kFilterFlagPersistent | wfp::kFilterFlagBoottime;
  if ((filter.flags & kLifetimeFlags) == kLifetimeFlags) {
    return static_cast<DWORD>(FWP_E_INVALID_FLAGS);
  }
  // No provider is registered here, so any named one is unknown.
  if (filter.providerKey != nullptr) return static_cast<DWORD>(FWP_E_PROVIDER_NOT_FOUND);
  const LayerRule* layer = FindLayer(filter.layerKey);
  if (layer == nullptr) return static_cast<DWORD>(FWP_E_LAYER_NOT_FOUND);
  switch (filter.weight.type) {
    case FWP_EMPTY:
      break;
    case FWP_UINT8:
      if (filter.weight.uint8 > 15) return static_cast<DWORD>(FWP_E_INVALID_WEIGHT);
      break;
    case FWP_UINT64:
      if (filter.weight.uint64 == nullptr) return static_cast<DWORD>(FWP_E_NULL_POINTER);
      break;
    default:
      return static_cast<DWORD>(FWP_E_INVALID_WEIGHT);
  }
  if (filter.action.type != FWP_ACTION_BLOCK && filter.action.type != FWP_ACTION_PERMIT) {
    return static_cast<DWORD>(FWP_E_INVALID_ACTION_TYPE);
  }
  if (filter.numFilterConditions > 0 && filter.filterCondition == nullptr) {
    return static_cast<DWORD>(FWP_E_NULL_POINTER);
  }
  if (filter.numFilterConditions > kMaxConditions) return static_cast<DWORD>(FWP_E_OUT_OF_BOUNDS);
  for (UINT32 i = 0; i < filter.numFilterConditions; ++i) {
    DWORD status = CheckCondition(*layer, filter.filterCondition[i]);
    if (status != 0) return status;
  }
  return 0;
}

DWORD StoreFilter(const FWPM_FILTER0& filter, uint64_t id, const GUID& key, StoredFilter& slot) {
  std::memset(&slot, 0, sizeof(slot));
  auto put = [&slot](const void* bytes, size_t size, uint32_t& offset) {
    size_t start = (slot.pool_used + 1) & ~size_t{1};
    if (start + size > kPoolBytes) return false;
    std::memcpy(slot.pool + start, bytes, size);
    offset = static_cast<uint32_t>(start);
    slot.pool_used = static_cast<uint32_t>(start + size);
    return true;
  };
  size_t name_length = wcslen(filter.displayData.name);
  if (!put(filter.displayData.name, name_length * sizeof(wchar_t), slot.name_offset)) {
    return ERROR_NOT_ENOUGH_MEMORY;
  }
  slot.name_length = static_cast<uint32_t>(name_length);
  slot.key = key;
  slot.layer = filter.layerKey;
  slot.sublayer = filter.subLayerKey == GUID{} ? wfp::kSublayerUniversal : filter.subLayerKey;
  slot.flags = filter.flags;
  slot.action = filter.action.type;
  slot.weight_type = filter.weight.type;
  switch (filter.weight.type) {
    case FWP_UINT64:
      slot.weight = *filter.weight.uint64;
      slot.effective_weight = slot.weight;
      break;
    case FWP_UINT8:
      // A weight range: its four high bits, the engine's weight below them.
      slot.weight = filter.weight.uint8;
      slot.effective_weight = (uint64_t{filter.weight.uint8} << 60) | AutomaticWeight(filter);
      break;
    default:
      slot.weight = 0;
      slot.effective_weight = AutomaticWeight(filter);
      break;
  }
  slot.num_conditions = filter.numFilterConditions;
  for (UINT32 i = 0; i < filter.numFilterConditions; ++i) {
    const FWPM_FILTER_CONDITION0& from = filter.filterCondition[i];
    StoredCondition& to = slot.conditions[i];
    to.field = from.fieldKey;
    to.match_type = from.matchType;
    to.type = from.conditionValue.type;
    switch (from.conditionValue.type) {
      case FWP_UINT8:
        to.scalar = from.conditionValue.uint8;
        break;
      case FWP_UINT16:
        to.scalar = from.conditionValue.uint16;
        break;
      case FWP_UINT32:
        to.scalar = from.conditionValue.uint32;
        break;
      case FWP_UINT64:
        to.scalar = *from.conditionValue.uint64;
        break;
      case FWP_V4_ADDR_MASK:
        to.address = from.conditionValue.v4AddrMask->addr;
        to.mask = from.conditionValue.v4AddrMask->mask;
        break;
      case FWP_BYTE_BLOB_TYPE:
        if (!put(from.conditionValue.byteBlob->data, from.conditionValue.byteBlob->size,
                 to.blob_offset)) {
          return ERROR_NOT_ENOUGH_MEMORY;
        }
        to.blob_size = from.conditionValue.byteBlob->size;
        break;
      default:
        break;
    }
  }
  slot.id = id;
  return 0;
}

size_t PageSize(const StoredFilter* const* filters, size_t count) {
  Arena arena(nullptr);
  LayOut(filters, count, arena);
  return arena.used();
}

FWPM_FILTER0** WritePage(const StoredFilter* const* filters, size_t count, uint8_t* block) {
  Arena arena(block);
  return LayOut(filters, count, arena);
}

const char* LayerName(const GUID& layer) {
  const LayerRule* rule = FindLayer(layer);
  return rule == nullptr ? nullptr : rule->name;
}

const char* SublayerName(const GUID& sublayer) {
  return sublayer == wfp::kSublayerUniversal ? "UNIVERSAL" : nullptr;
}

const char* FieldName(const GUID& field) {
  const FieldRule* rule = FindField(field);
  return rule == nullptr ? nullptr : rule->name;
}

}  // namespace wfp_stand_in
