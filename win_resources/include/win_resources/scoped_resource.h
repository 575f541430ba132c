// The owner template behind every handle owner of win_resources: one value
// of a resource kind, released on every path. Header-only.
#ifndef WIN_RESOURCES_SCOPED_RESOURCE_H_
#define WIN_RESOURCES_SCOPED_RESOURCE_H_

#include <utility>

namespace win_resources {

// Owns one value of a resource kind described by Traits:
//   static T Invalid();            the value that owns nothing
//   static void Close(T value);    releases a valid value
template <typename Traits>
class ScopedResource {
 public:
  using Value = decltype(Traits::Invalid());

  ScopedResource() = default;
  explicit ScopedResource(Value value) : value_(value) {}
  ~ScopedResource() { reset(); }

  ScopedResource(const ScopedResource&) = delete;
  ScopedResource& operator=(const ScopedResource&) = delete;
  ScopedResource(ScopedResource&& other) noexcept : value_(other.release()) {}
  ScopedResource& operator=(ScopedResource&& other) noexcept {
    if (this != &other) reset(other.release());
    return *this;
  }

  Value get() const { return value_; }
  bool valid() const { return value_ != Traits::Invalid(); }
  explicit operator bool() const { return valid(); }

  // For out-parameters: releases the current value first.
  Value* receive() {
    reset();
    return &value_;
  }

  Value release() { return std::exchange(value_, Traits::Invalid()); }
  void reset(Value value = Traits::Invalid()) {
    if (valid()) Traits::Close(value_);
    value_ = value;
  }

 private:
  Value value_ = Traits::Invalid();
};

}  // namespace win_resources

#endif  // WIN_RESOURCES_SCOPED_RESOURCE_H_
