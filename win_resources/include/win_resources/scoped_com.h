// Owners of COM references, of a thread's COM initialisation and of a
// PROPVARIANT's contents.
#ifndef WIN_RESOURCES_SCOPED_COM_H_
#define WIN_RESOURCES_SCOPED_COM_H_

#include <windows.h>
#include <objbase.h>
#include <propidl.h>

#include <utility>

namespace win_resources {

// Owns one reference to a COM interface.
template <typename Interface>
class ScopedComPtr {
 public:
  ScopedComPtr() = default;
  ~ScopedComPtr() { reset(); }
  ScopedComPtr(const ScopedComPtr&) = delete;
  ScopedComPtr& operator=(const ScopedComPtr&) = delete;
  ScopedComPtr(ScopedComPtr&& other) noexcept : pointer_(std::exchange(other.pointer_, nullptr)) {}
  ScopedComPtr& operator=(ScopedComPtr&& other) noexcept {
    if (this != &other) {
      reset();
      pointer_ = std::exchange(other.pointer_, nullptr);
    }
    return *this;
  }

  Interface* get() const { return pointer_; }
  Interface* operator->() const { return pointer_; }
  explicit operator bool() const { return pointer_ != nullptr; }

  // For CoCreateInstance and QueryInterface: releases the current pointer.
  Interface** receive() {
    reset();
    return &pointer_;
  }
  void** receive_void() { return reinterpret_cast<void**>(receive()); }

  Interface* release() { return std::exchange(pointer_, nullptr); }
  void reset() {
    if (pointer_ != nullptr) std::exchange(pointer_, nullptr)->Release();
  }

 private:
  Interface* pointer_ = nullptr;
};

// Balances a successful CoInitializeEx on this thread (S_OK or S_FALSE).
class ScopedComInitialization {
 public:
  explicit ScopedComInitialization(DWORD apartment) : result_(CoInitializeEx(nullptr, apartment)) {}
  ~ScopedComInitialization() {
    if (SUCCEEDED(result_)) CoUninitialize();
  }
  ScopedComInitialization(const ScopedComInitialization&) = delete;
  ScopedComInitialization& operator=(const ScopedComInitialization&) = delete;
  HRESULT result() const { return result_; }

 private:
  HRESULT result_;
};

// Owns what a PROPVARIANT holds (a string from CoTaskMemAlloc, say), cleared
// with PropVariantClear; it starts empty (VT_EMPTY).
class ScopedPropVariant {
 public:
  ScopedPropVariant() = default;
  ~ScopedPropVariant() { PropVariantClear(&value_); }
  ScopedPropVariant(const ScopedPropVariant&) = delete;
  ScopedPropVariant& operator=(const ScopedPropVariant&) = delete;

  const PROPVARIANT& get() const { return value_; }
  // For a function that fills a PROPVARIANT: clears the current contents.
  PROPVARIANT* receive() {
    PropVariantClear(&value_);
    return &value_;
  }

 private:
  PROPVARIANT value_{};
};

}  // namespace win_resources

#endif  // WIN_RESOURCES_SCOPED_COM_H_
