// One allocation that fails as it would when memory runs out: this test
// program replaces operator new, and the replacement throws std::bad_alloc at
// a chosen count. Only allocations of the arming thread count, and only the
// program's own code allocates through it (the system's DLLs do not).
#ifndef MVUTILS_PLUGIN_TESTS_FAILURE_OPERATOR_NEW_FAILURE_H_
#define MVUTILS_PLUGIN_TESTS_FAILURE_OPERATOR_NEW_FAILURE_H_

#include <cstdint>

namespace allocation_test {

// While alive, the nth allocation of this thread (1 = the next) throws;
// with nth 0 allocations are only counted.
class OperatorNewFailure {
 public:
  explicit OperatorNewFailure(uint64_t nth);
  ~OperatorNewFailure();
  OperatorNewFailure(const OperatorNewFailure&) = delete;
  OperatorNewFailure& operator=(const OperatorNewFailure&) = delete;

  // Whether the nth allocation has come (and failed).
  bool failed() const;
  // The allocations of this thread since construction.
  uint64_t count() const;
};

}  // namespace allocation_test

#endif  // MVUTILS_PLUGIN_TESTS_FAILURE_OPERATOR_NEW_FAILURE_H_
