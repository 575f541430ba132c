// One filter as a JSON object for the listing of wfp_filters.exe.
#ifndef STAND_INS_FWPUCLNT_TOOL_FILTER_JSON_H_
#define STAND_INS_FWPUCLNT_TOOL_FILTER_JSON_H_

#include <windows.h>

#include <fwpmu.h>

#include <nlohmann/json.hpp>

#include <string>

namespace wfp_filters {

// {"id","name","layer","sublayer","weight","action","conditions":[{"field",
// "value"}]}; addresses as a.b.c.d/n, identifiers as their text.
nlohmann::json FilterToJson(const FWPM_FILTER0& filter);

std::string WideToUtf8(const std::wstring& wide);
std::string FormatIpv4(uint32_t address);

}  // namespace wfp_filters

#endif  // STAND_INS_FWPUCLNT_TOOL_FILTER_JSON_H_
