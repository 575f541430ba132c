#include "operator_new_failure.h"

#include <windows.h>

#include <atomic>
#include <cstdlib>
#include <new>

namespace {

std::atomic<DWORD> armed_thread{0};
uint64_t allocations = 0;  // read and written by the armed thread only
uint64_t failing_allocation = 0;
bool allocation_failed = false;

void* Allocate(std::size_t size) {
  if (armed_thread.load() == GetCurrentThreadId()) {
    ++allocations;
    if (allocations == failing_allocation) {
      allocation_failed = true;
      throw std::bad_alloc();
    }
  }
  void* memory = std::malloc(size == 0 ? 1 : size);
  if (memory == nullptr) throw std::bad_alloc();
  return memory;
}

}  // namespace

// The other forms of libstdc++ (arrays, nothrow) come through these two.
void* operator new(std::size_t size) { return Allocate(size); }
void operator delete(void* memory) noexcept { std::free(memory); }
void operator delete(void* memory, std::size_t) noexcept { std::free(memory); }

namespace allocation_test {

OperatorNewFailure::OperatorNewFailure(uint64_t nth) {
  allocations = 0;
  failing_allocation = nth;
  allocation_failed = false;
  armed_thread.store(GetCurrentThreadId());
}

OperatorNewFailure::~OperatorNewFailure() { armed_thread.store(0); }

bool OperatorNewFailure::failed() const { return allocation_failed; }

uint64_t OperatorNewFailure::count() const { return allocations; }

}  // namespace allocation_test
