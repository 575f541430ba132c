// The plain-value rules behind the NRPT rule: which names a domain list
// stands for, and how lists are joined into one text.
#ifndef MVUTILS_PLUGIN_NETWORK_NRPT_NAME_LIST_H_
#define MVUTILS_PLUGIN_NETWORK_NRPT_NAME_LIST_H_

#include <string>
#include <vector>

namespace mvutils {

// Builds the names of a domain list: for each domain, in order, with its
// leading dots removed, the domain itself and the domain behind one dot
// (example.com gives example.com and .example.com). Skips entries that are
// empty once the dots are gone, and entries holding a NUL, which the
// registry's string lists cannot carry. Changes nothing else: no trimming,
// case folding or de-duplication.
std::vector<std::wstring> BuildNrptNameList(const std::vector<std::wstring>& domains);

// Joins the elements with separator before each one, except while the text
// built so far is still empty: an empty first element leaves no separator
// behind, an empty last one leaves a trailing separator.
std::wstring JoinWithSeparator(const std::vector<std::wstring>& elements,
                               const std::wstring& separator);

// Tells whether an element holds a NUL: such a text would end early in a
// registry string and hide what follows it.
bool AnyHoldsNul(const std::vector<std::wstring>& elements);

// Returns the REG_MULTI_SZ data of names: each name followed by a NUL, then
// one more NUL.
std::wstring ToMultiString(const std::vector<std::wstring>& names);

}  // namespace mvutils

#endif  // MVUTILS_PLUGIN_NETWORK_NRPT_NAME_LIST_H_
