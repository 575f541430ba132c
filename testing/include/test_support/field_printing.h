// GoogleTest printing of a record as "{name=value name=value ...}", from the
// names of its fields and a tuple of the fields in the same order (a
// FieldsOf beside the record's equality). Header-only.
#ifndef TESTING_TEST_SUPPORT_FIELD_PRINTING_H_
#define TESTING_TEST_SUPPORT_FIELD_PRINTING_H_

#include <gtest/gtest.h>

#include <cstddef>
#include <ostream>
#include <tuple>

namespace test_support {

template <std::size_t kCount, typename... Fields>
void PrintFields(const char* const (&names)[kCount], const std::tuple<Fields...>& fields,
                 std::ostream* out) {
  static_assert(kCount == sizeof...(Fields), "one name for every field");
  *out << "{";
  std::apply(
      [&names, out](const auto&... field) {
        std::size_t index = 0;
        const auto print = [&names, out, &index](const auto& value) {
          if (index != 0) *out << " ";
          *out << names[index] << "=" << ::testing::PrintToString(value);
          ++index;
        };
        (print(field), ...);
      },
      fields);
  *out << "}";
}

}  // namespace test_support

#endif  // TESTING_TEST_SUPPORT_FIELD_PRINTING_H_
