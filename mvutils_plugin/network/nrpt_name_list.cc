#include "nrpt_name_list.h"

namespace mvutils {

namespace {

bool HasNul(const std::wstring& text) { return text.find(L'\0') != std::wstring::npos; }

}  // namespace

std::vector<std::wstring> BuildNrptNameList(const std::vector<std::wstring>& domains) {
  std::vector<std::wstring> names;
  for (const std::wstring& domain : domains) {
    const size_t start = domain.find_first_not_of(L'.');
    if (start == std::wstring::npos) continue;
    std::wstring bare = domain.substr(start);
    // Skips an entry with an embedded NUL, which would end the entry early
    // inside the multi-string and, where it leaves an empty entry, end the
    // whole list there.
    if (HasNul(bare)) continue;
    names.push_back(bare);
    names.push_back(L"." + bare);
  }
  return names;
}

std::wstring JoinWithSeparator(const std::vector<std::wstring>& elements,
                               const std::wstring& separator) {
  std::wstring joined;
  for (const std::wstring& element : elements) {
    if (!joined.empty()) joined += separator;
    joined += element;
  }
  return joined;
}

bool AnyHoldsNul(const std::vector<std::wstring>& elements) {
  for (const std::wstring& element : elements) {
    if (HasNul(element)) return true;
  }
  return false;
}

std::wstring ToMultiString(const std::vector<std::wstring>& names) {
  std::wstring data;
  for (const std::wstring& name : names) {
    data += name;
    data += L'\0';
  }
  data += L'\0';
  return data;
}

}  // namespace mvutils
