#include "sublayer_records.h"

#include <win_constants/sdk_constants.h>

#include <cstring>
#include <cwchar>

namespace wfp = win_constants::wfp;

namespace wfp_stand_in {

namespace {

constexpr UINT32 kKnownSublayerFlags = wfp::kSublayerFlagPersistent;

size_t Aligned(size_t offset) { return (offset + 15) & ~size_t{15}; }

// Bytes of one record and its texts, and the record written at place when
// place is not null.
size_t LayOutRecord(const StoredSublayer& stored, uint8_t* place) {
  size_t used = sizeof(FWPM_SUBLAYER0);
  size_t name_at = Aligned(used);
  used = name_at + (stored.name_length + 1) * sizeof(wchar_t);
  size_t description_at = Aligned(used);
  if (stored.description_length >= 0) {
    used = description_at + (static_cast<size_t>(stored.description_length) + 1) * sizeof(wchar_t);
  }
  if (place == nullptr) return used;
  auto* record = reinterpret_cast<FWPM_SUBLAYER0*>(place);
  std::memset(record, 0, sizeof(*record));
  auto* name = reinterpret_cast<wchar_t*>(place + name_at);
  std::memcpy(name, stored.name, stored.name_length * sizeof(wchar_t));
  name[stored.name_length] = L'\0';
  record->subLayerKey = stored.key;
  record->displayData.name = name;
  if (stored.description_length >= 0) {
    auto* description = reinterpret_cast<wchar_t*>(place + description_at);
    size_t units = static_cast<size_t>(stored.description_length);
    std::memcpy(description, stored.description, units * sizeof(wchar_t));
    description[units] = L'\0';
    record->displayData.description = description;
  }
  record->flags = static_cast<decltype(record->flags)>(stored.flags);
  record->weight = stored.weight;
  return used;
}

bool CopyText(const wchar_t* text, wchar_t* to, uint32_t& length) {
  size_t units = wcslen(text);
  if (units >= kSublayerTextUnits) return false;
  std::memcpy(to, text, units * sizeof(wchar_t));
  length = static_cast<uint32_t>(units);
  return true;
}

}  // namespace

DWORD CheckSublayer(const FWPM_SUBLAYER0& sublayer) {
  if (sublayer.displayData.name == nullptr) return static_cast<DWORD>(FWP_E_NULL_DISPLAY_NAME);
  if ((sublayer.flags & ~kKnownSublayerFlags) != 0) return static_cast<DWORD>(FWP_E_INVALID_FLAGS);
  // No provider is registered here, so any named one is unknown.
  if (sublayer.providerKey != nullptr) return static_cast<DWORD>(FWP_E_PROVIDER_NOT_FOUND);
  return 0;
}

DWORD StoreSublayer(const FWPM_SUBLAYER0& sublayer, const GUID& key, StoredSublayer& slot) {
  StoredSublayer stored{};
  stored.in_use = 1;
  stored.key = key;
  stored.flags = sublayer.flags;
  stored.weight = sublayer.weight;
  if (!CopyText(sublayer.displayData.name, stored.name, stored.name_length)) {
    return ERROR_NOT_ENOUGH_MEMORY;
  }
  stored.description_length = -1;
  if (sublayer.displayData.description != nullptr) {
    uint32_t length = 0;
    if (!CopyText(sublayer.displayData.description, stored.description, length)) {
      return ERROR_NOT_ENOUGH_MEMORY;
    }
    stored.description_length = static_cast<int32_t>(length);
  }
  slot = stored;
  return 0;
}

size_t SublayerRecordSize(const StoredSublayer& sublayer) {
  return LayOutRecord(sublayer, nullptr);
}

FWPM_SUBLAYER0* WriteSublayerRecord(const StoredSublayer& sublayer, uint8_t* block) {
  LayOutRecord(sublayer, block);
  return reinterpret_cast<FWPM_SUBLAYER0*>(block);
}

size_t SublayerPageSize(const StoredSublayer* sublayers, size_t count) {
  size_t used = Aligned(sizeof(FWPM_SUBLAYER0*) * count);
  for (size_t i = 0; i < count; ++i) used = Aligned(used) + LayOutRecord(sublayers[i], nullptr);
  return used;
}

FWPM_SUBLAYER0** WriteSublayerPage(const StoredSublayer* sublayers, size_t count, uint8_t* block) {
  auto** array = reinterpret_cast<FWPM_SUBLAYER0**>(block);
  size_t used = Aligned(sizeof(FWPM_SUBLAYER0*) * count);
  for (size_t i = 0; i < count; ++i) {
    used = Aligned(used);
    array[i] = reinterpret_cast<FWPM_SUBLAYER0*>(block + used);
    used += LayOutRecord(sublayers[i], block + used);
  }
  return array;
}

}  // namespace wfp_stand_in
