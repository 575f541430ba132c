// One filter as a JSON object for the listing of wfp_filters.exe.
#ifndef STAND_INS_FWPUCLNT_TOOL_FILTER_JSON_H_
#define STAND_INS_FWPUCLNT_TOOL_FILTER_JSON_H_

#include <windows.h>

#include <fwpmu.h>

#include <nlohmann/json.hpp>
#include <platform/text_conversion.h>

#include <map>
#include <string>

namespace wfp_filters {

// Display names of the engine's sublayers by key text.
using SublayerNames = std::map<std::string, std::string>;

// {"id","name","layer","sublayer","sublayerName","weight","effectiveWeight","action","flags",
// "conditions":[{"field","value"}]}; layers, sublayers and fields by the
// engine's short name or GUID text, addresses as a.b.c.d/n, identifiers as
// their text.
nlohmann::json FilterToJson(const FWPM_FILTER0& filter, const SublayerNames& sublayers);

// {"key","name","description","weight","persistent"}.
nlohmann::json SublayerToJson(const FWPM_SUBLAYER0& sublayer);

// "{xxxxxxxx-xxxx-xxxx-xxxx-xxxxxxxxxxxx}", lower case.
std::string GuidText(const GUID& guid);
// The engine's short name of a layer, sublayer or field it models, else the
// GUID's text.
std::string GuidName(const GUID& guid);
using platform::WideToUtf8;
std::string FormatIpv4(uint32_t address);

}  // namespace wfp_filters

#endif  // STAND_INS_FWPUCLNT_TOOL_FILTER_JSON_H_
