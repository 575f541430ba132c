// What the client process holds: kernel handles, GDI and USER objects and
// private bytes, as the console host reports them on its own channel (Wine
// cannot measure them from another process). GDI and USER counts read 0
// under Wine.
#ifndef SYSTEM_TESTS_PROCESS_RESOURCES_H_
#define SYSTEM_TESTS_PROCESS_RESOURCES_H_

#include <cstdint>
#include <optional>
#include <string>

#include "test_support/console_session.h"

namespace system_tests {

struct ProcessResources {
  int64_t handles = 0;
  int64_t gdi_objects = 0;
  int64_t user_objects = 0;
  int64_t private_bytes = 0;
};

std::optional<ProcessResources> MeasureClient(test_support::ConsoleSession& client);

std::string Describe(const ProcessResources& resources);

}  // namespace system_tests

#endif  // SYSTEM_TESTS_PROCESS_RESOURCES_H_
