// Equality and GoogleTest printing of the published records, for tests that
// compare whole tasks. Both go through FieldsOf, whose structured binding
// must name every field of PublishedTask: a field added there does not
// compile here until it is added, and is then compared and shown by every
// test.
#ifndef JUMPLIST_SHELL_RECORDS_PRINTING_H_
#define JUMPLIST_SHELL_RECORDS_PRINTING_H_

#include <test_support/field_printing.h>

#include <ostream>
#include <tuple>

#include "jumplist_shell/records.h"

namespace jumplist_shell {

// Returns every field of task, in declaration order.
inline auto FieldsOf(const PublishedTask& task) {
  const auto& [path, arguments, icon_path, icon_index, description, title_type, title] = task;
  return std::tie(path, arguments, icon_path, icon_index, description, title_type, title);
}

// Names the fields of FieldsOf, in its order (PrintFields checks the count).
inline constexpr const char* kPublishedTaskFieldNames[] = {
    "path", "arguments", "icon_path", "icon_index", "description", "title_type", "title"};

inline bool operator==(const PublishedTask& a, const PublishedTask& b) {
  return FieldsOf(a) == FieldsOf(b);
}
inline bool operator!=(const PublishedTask& a, const PublishedTask& b) { return !(a == b); }

inline void PrintTo(const PublishedTask& task, std::ostream* out) {
  test_support::PrintFields(kPublishedTaskFieldNames, FieldsOf(task), out);
}

}  // namespace jumplist_shell

#endif  // JUMPLIST_SHELL_RECORDS_PRINTING_H_
