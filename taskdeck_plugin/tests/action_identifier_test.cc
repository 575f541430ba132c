#include "action_identifier.h"

#include <gtest/gtest.h>

#include <string>

namespace taskdeck {
namespace {

struct IdentifierCase {
  const char* name;
  std::string identifier;
  bool valid;
};

TEST(ActionIdentifierTest, AcceptsOnlyShortAsciiNames) {
  const IdentifierCase cases[] = {
      {"plain word", "connect", true},
      {"every allowed punctuation", "a-b.c:d_e", true},
      {"digits and upper case", "Server42", true},
      {"one character", "x", true},
      {"64 characters", std::string(64, 'a'), true},
      {"65 characters", std::string(65, 'a'), false},
      {"empty", "", false},
      {"slash", "bad/id", false},
      {"space", "two words", false},
      {"equals sign", "a=b", false},
      {"quote", "a\"b", false},
      {"backslash", "a\\b", false},
      {"non-ASCII letter", "caf\xC3\xA9", false},
      {"embedded NUL", std::string("ab\0cd", 5), false},
      {"byte just below '-'", ",", false},
      {"byte just above 'z'", "{", false},
  };
  for (const IdentifierCase& test_case : cases) {
    EXPECT_EQ(IsValidActionIdentifier(test_case.identifier), test_case.valid) << test_case.name;
  }
}

}  // namespace
}  // namespace taskdeck
