#include "filter_json.h"

#include <win_constants/sdk_constants.h>

#include <cstdio>

#include "../filter_records.h"

namespace wfp = win_constants::wfp;

namespace wfp_filters {

namespace {

nlohmann::json TextOrNull(const wchar_t* text) {
  return text == nullptr ? nlohmann::json() : nlohmann::json(WideToUtf8(text));
}

int PrefixLength(uint32_t mask) {
  int bits = 0;
  while (bits < 32 && (mask & (0x80000000u >> bits)) != 0) ++bits;
  return bits;
}

nlohmann::json ValueToJson(const FWP_CONDITION_VALUE0& value) {
  switch (value.type) {
    case FWP_UINT8:
      return value.uint8;
    case FWP_UINT16:
      return value.uint16;
    case FWP_UINT32:
      return value.uint32;
    case FWP_UINT64:
      return value.uint64 == nullptr ? nlohmann::json() : nlohmann::json(*value.uint64);
    case FWP_V4_ADDR_MASK:
      return FormatIpv4(value.v4AddrMask->addr) + "/" +
             std::to_string(PrefixLength(value.v4AddrMask->mask));
    case FWP_BYTE_BLOB_TYPE: {
      // Application identifiers are NUL-terminated UTF-16 text.
      const auto* text = reinterpret_cast<const wchar_t*>(value.byteBlob->data);
      size_t units = value.byteBlob->size / sizeof(wchar_t);
      while (units > 0 && text[units - 1] == L'\0') --units;
      return WideToUtf8(std::wstring(text, units));
    }
    default:
      return nullptr;
  }
}

}  // namespace

std::string GuidText(const GUID& guid) {
  char text[40];
  std::snprintf(text, sizeof(text), "{%08lx-%04x-%04x-%02x%02x-%02x%02x%02x%02x%02x%02x}",
                static_cast<unsigned long>(guid.Data1), guid.Data2, guid.Data3, guid.Data4[0],
                guid.Data4[1], guid.Data4[2], guid.Data4[3], guid.Data4[4], guid.Data4[5],
                guid.Data4[6], guid.Data4[7]);
  return text;
}

std::string GuidName(const GUID& guid) {
  for (const char* name : {wfp_stand_in::LayerName(guid), wfp_stand_in::SublayerName(guid),
                           wfp_stand_in::FieldName(guid)}) {
    if (name != nullptr) return name;
  }
  return GuidText(guid);
}

std::string FormatIpv4(uint32_t address) {
  return std::to_string(address >> 24) + "." + std::to_string((address >> 16) & 0xFF) + "." +
         std::to_string((address >> 8) & 0xFF) + "." + std::to_string(address & 0xFF);
}

nlohmann::json FilterToJson(const FWPM_FILTER0& filter, const SublayerNames& sublayers) {
  nlohmann::json conditions = nlohmann::json::array();
  for (UINT32 i = 0; i < filter.numFilterConditions; ++i) {
    const FWPM_FILTER_CONDITION0& condition = filter.filterCondition[i];
    conditions.push_back({{"field", GuidName(condition.fieldKey)},
                          {"value", ValueToJson(condition.conditionValue)}});
  }
  nlohmann::json weight;
  if (filter.weight.type == FWP_UINT64 && filter.weight.uint64 != nullptr) {
    weight = *filter.weight.uint64;
  } else if (filter.weight.type == FWP_UINT8) {
    weight = filter.weight.uint8;
  }
  const char* action = filter.action.type == FWP_ACTION_PERMIT  ? "permit"
                       : filter.action.type == FWP_ACTION_BLOCK ? "block"
                                                                : "other";
  nlohmann::json flags = nlohmann::json::array();
  if (filter.flags & wfp::kFilterFlagPersistent) flags.push_back("persistent");
  if (filter.flags & wfp::kFilterFlagBoottime) flags.push_back("boottime");
  if (filter.flags & wfp::kFilterFlagClearActionRight) flags.push_back("clearActionRight");
  auto sublayer_name = sublayers.find(GuidText(filter.subLayerKey));
  return {
      {"id", filter.filterId},
      {"name", TextOrNull(filter.displayData.name)},
      {"layer", GuidName(filter.layerKey)},
      {"sublayer", GuidName(filter.subLayerKey)},
      {"sublayerName",
       sublayer_name == sublayers.end() ? nlohmann::json() : nlohmann::json(sublayer_name->second)},
      {"weight", weight},
      {"effectiveWeight",
       filter.effectiveWeight.type == FWP_UINT64 && filter.effectiveWeight.uint64 != nullptr
           ? nlohmann::json(*filter.effectiveWeight.uint64)
           : nlohmann::json()},
      {"action", action},
      {"flags", flags},
      {"conditions", conditions}};
}

nlohmann::json SublayerToJson(const FWPM_SUBLAYER0& sublayer) {
  return {{"key", GuidText(sublayer.subLayerKey)},
          {"name", TextOrNull(sublayer.displayData.name)},
          {"description", TextOrNull(sublayer.displayData.description)},
          {"weight", sublayer.weight},
          {"persistent", (sublayer.flags & wfp::kSublayerFlagPersistent) != 0}};
}

}  // namespace wfp_filters
