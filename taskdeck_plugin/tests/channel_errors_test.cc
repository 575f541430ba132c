#include "channel_errors.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <cstdint>
#include <string>

namespace taskdeck {
namespace {

// The message is made without the standard library, at compile time for the
// out-of-memory answer; it must read as std::to_string writes the number.
TEST(ChannelErrorsTest, JumpListMessagesGiveTheHresultInSignedDecimal) {
  const HRESULT cases[] = {S_OK,      S_FALSE,    E_OUTOFMEMORY, E_ACCESSDENIED,
                           E_FAIL,    HRESULT{9}, HRESULT{10},   HRESULT{-1},
                           INT32_MAX, INT32_MIN,  HRESULT{-10},  HRESULT{1000000000}};
  for (HRESULT failed : cases) {
    EXPECT_EQ(JumpListFailedMessage(failed), "HRESULT " + std::to_string(failed)) << failed;
  }
}

TEST(ChannelErrorsTest, OutOfMemoryAnswersAsAJumpListThatFailedWithIt) {
  EXPECT_STREQ(kJumpListFailedError.code, "jump_list_failed");
  EXPECT_STREQ(kJumpListFailedError.message, "HRESULT -2147024882");
}

}  // namespace
}  // namespace taskdeck
