// The console host's own channel, "console_host", answered by the host and
// not by any plug-in: what the process holds, for leak checks from outside
// (Wine cannot measure another process's handles or memory).
//
//   console_host resources  ->  {"handles":N,"gdiObjects":N,"userObjects":N,
//                                "privateBytes":N}
// Under Wine the GDI and USER counts are always 0 (GetGuiResources is not
// implemented there).
#ifndef STAND_INS_CONSOLE_HOST_HOST_CHANNEL_H_
#define STAND_INS_CONSOLE_HOST_HOST_CHANNEL_H_

#include <cstdint>
#include <string>
#include <vector>

namespace console_host {

constexpr char kHostChannel[] = "console_host";

// The reply bytes (a method-codec envelope; empty for unknown methods) for a
// message sent to the host's own channel.
std::vector<uint8_t> AnswerHostCall(const std::vector<uint8_t>& message);

}  // namespace console_host

#endif  // STAND_INS_CONSOLE_HOST_HOST_CHANNEL_H_
