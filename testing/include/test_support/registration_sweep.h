// The sweep that a plug-in DLL's allocation tests make of its registration:
// each allocation the registration makes fails in turn
// (test_support::MallocImportFailure), each time in a new engine, and each
// outcome is judged by the test.
#ifndef TESTING_TEST_SUPPORT_REGISTRATION_SWEEP_H_
#define TESTING_TEST_SUPPORT_REGISTRATION_SWEEP_H_

#include <windows.h>

#include <gtest/gtest.h>

#include <string>

#include "test_support/malloc_import_failure.h"

namespace test_support {

// Registers the module's plug-in in a new Engine (made by its default
// constructor, registered by its Register()) once per allocation, with the
// 1st, 2nd, ... of them failing, until a registration makes every allocation
// it needs. check_abandoned(engine) judges each registration that lost one,
// check_registered(engine) the one that did not, under the trace
// "allocation <n>". The first registration in a process also sets up the
// library's statics, so one is made before the sweep with nothing failing.
// Sets *abandoned to the number of registrations that lost an allocation.
// Returns at the first fatal failure: call it in ASSERT_NO_FATAL_FAILURE.
template <typename Engine, typename CheckAbandoned, typename CheckRegistered>
void SweepRegistrationAllocations(HMODULE module, CheckAbandoned check_abandoned,
                                  CheckRegistered check_registered, int* abandoned) {
  Engine().Register();
  *abandoned = 0;
  for (int nth = 1;; ++nth) {
    SCOPED_TRACE("allocation " + std::to_string(nth));
    Engine engine;
    bool failed = false;
    {
      MallocImportFailure allocation(module, nth);
      ASSERT_TRUE(allocation.installed());
      engine.Register();
      failed = allocation.failed();
    }
    if (!failed) {
      check_registered(engine);
      return;
    }
    ++*abandoned;
    check_abandoned(engine);
    if (::testing::Test::HasFatalFailure()) return;
  }
}

}  // namespace test_support

#endif  // TESTING_TEST_SUPPORT_REGISTRATION_SWEEP_H_
