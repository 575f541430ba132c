// One argument of every value kind the codec carries, and the console line
// that sends a call with it.
#ifndef SYSTEM_TESTS_ARGUMENT_KINDS_H_
#define SYSTEM_TESTS_ARGUMENT_KINDS_H_

#include <flutter/encodable_value.h>

#include <optional>
#include <string>
#include <vector>

namespace system_tests {

struct ArgumentKind {
  std::string name;
  // nullopt: the call carries no argument at all.
  std::optional<flutter::EncodableValue> value;
};

// absent, null, bool, int32, int64, double, string, each typed list, list, map.
std::vector<ArgumentKind> AllArgumentKinds();

// "CHANNEL !HEX" for the method call with that argument.
std::string RawCallLine(const std::string& channel, const std::string& method,
                        const ArgumentKind& argument);

}  // namespace system_tests

#endif  // SYSTEM_TESTS_ARGUMENT_KINDS_H_
