// Filter records as the engine checks, keeps and hands them out.
#ifndef STAND_INS_FWPUCLNT_FILTER_RECORDS_H_
#define STAND_INS_FWPUCLNT_FILTER_RECORDS_H_

#include <windows.h>

#include <fwpmu.h>

#include <cstddef>
#include <cstdint>

#include "filter_store.h"

namespace wfp_stand_in {

// The checks FwpmFilterAdd0 makes before it adds anything: 0, or the FWP
// error the engine answers with.
DWORD CheckFilter(const FWPM_FILTER0& filter);

// Copies a checked filter into slot; ERROR_NOT_ENOUGH_MEMORY when its name and
// blobs do not fit.
DWORD StoreFilter(const FWPM_FILTER0& filter, uint64_t id, const GUID& key, StoredFilter& slot);

// Bytes of the block that holds a page of count filters: the pointer array,
// the records, their conditions and everything they point to.
size_t PageSize(const StoredFilter* const* filters, size_t count);
// Writes that page into block (PageSize bytes, suitably aligned) and returns
// the pointer array at its start.
FWPM_FILTER0** WritePage(const StoredFilter* const* filters, size_t count, uint8_t* block);

// Short names for the tool's listing; null when unknown.
const char* LayerName(const GUID& layer);
const char* SublayerName(const GUID& sublayer);
const char* FieldName(const GUID& field);

}  // namespace wfp_stand_in

#endif  // STAND_INS_FWPUCLNT_FILTER_RECORDS_H_
