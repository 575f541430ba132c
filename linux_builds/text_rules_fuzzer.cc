// The plain-text rules that outside bytes reach: the action-identifier test
// (launch argument, forwarding payload, "setItems" ids) against a reference
// reading of its rule, and the NRPT name list, whose registry form must hold
// exactly the names it lists whatever the domains carry.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "action_identifier.h"
#include "network/nrpt_name_list.h"

namespace {

bool ReferenceIdentifier(std::string_view bytes) {
  if (bytes.empty() || bytes.size() > 64) return false;
  for (unsigned char c : bytes) {
    const bool allowed = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
                         (c >= '0' && c <= '9') || c == '-' || c == '.' || c == ':' || c == '_';
    if (!allowed) return false;
  }
  return true;
}

// Domains from the bytes: each byte one UTF-16-sized unit, 0xFF separating
// entries (so NULs and dots land anywhere inside them).
std::vector<std::wstring> Domains(const uint8_t* data, size_t size) {
  std::vector<std::wstring> domains(1);
  for (size_t i = 0; i < size; ++i) {
    if (data[i] == 0xFF) {
      domains.emplace_back();
    } else {
      domains.back().push_back(static_cast<wchar_t>(data[i]));
    }
  }
  return domains;
}

void CheckNameList(const std::vector<std::wstring>& domains) {
  const std::vector<std::wstring> names = mvutils::BuildNrptNameList(domains);
  if (names.size() % 2 != 0) std::abort();  // always a domain and its dotted twin
  for (size_t i = 0; i < names.size(); i += 2) {
    const std::wstring& name = names[i];
    if (name.empty() || name[0] == L'.' || name.find(L'\0') != std::wstring::npos) std::abort();
    if (names[i + 1] != L"." + name) std::abort();
  }
  // The registry form splits back into exactly the same names.
  const std::wstring multi = mvutils::ToMultiString(names);
  if (multi.size() < 1 || multi.back() != L'\0') std::abort();
  std::vector<std::wstring> split;
  size_t begin = 0;
  while (begin < multi.size() && multi[begin] != L'\0') {
    const size_t end = multi.find(L'\0', begin);
    split.push_back(multi.substr(begin, end - begin));
    begin = end + 1;
  }
  if (begin != multi.size() - 1 || split != names) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  if (taskdeck::IsValidActionIdentifier(bytes) != ReferenceIdentifier(bytes)) std::abort();
  CheckNameList(Domains(data, size));
  return 0;
}
