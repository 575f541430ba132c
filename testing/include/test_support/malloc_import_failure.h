// Allocation failures that a test provokes inside one loaded module, as
// running out of memory gives them: the module's import of the C runtime's
// malloc, through which its operator new allocates, is pointed at a counter
// that answers null on the chosen call. The rest of the process, the test
// included, allocates as before; the module itself is not changed on disk
// and needs no hook of its own.
#ifndef TESTING_TEST_SUPPORT_MALLOC_IMPORT_FAILURE_H_
#define TESTING_TEST_SUPPORT_MALLOC_IMPORT_FAILURE_H_

#include <windows.h>

namespace test_support {

// While it lives, counts the module's calls of malloc from msvcrt.dll and
// makes the nth of them (1: the next one) fail; 0 fails none and only
// counts. One at a time in a process; used on the thread that drives the
// module.
class MallocImportFailure {
 public:
  MallocImportFailure(HMODULE module, int nth_call);
  ~MallocImportFailure();

  MallocImportFailure(const MallocImportFailure&) = delete;
  MallocImportFailure& operator=(const MallocImportFailure&) = delete;

  // False when the module imports no malloc from msvcrt.dll: then nothing
  // is counted or failed.
  bool installed() const { return slot_ != nullptr; }
  // Whether the chosen call has come (and failed).
  bool failed() const;
  // The module's calls so far.
  int count() const;

 private:
  void** slot_ = nullptr;
  void* original_ = nullptr;
};

// How many allocations the module makes while `work` runs, none failing.
template <typename Work>
int CountAllocations(HMODULE module, Work work) {
  MallocImportFailure counter(module, 0);
  work();
  return counter.count();
}

}  // namespace test_support

#endif  // TESTING_TEST_SUPPORT_MALLOC_IMPORT_FAILURE_H_
