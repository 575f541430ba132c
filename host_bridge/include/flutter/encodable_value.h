// The value type of the standard message codec: one alternative per kind of
// value that the codec can carry, in the order Flutter's client wrapper
// gives them (the index of each alternative is part of that interface).
#ifndef HOST_BRIDGE_FLUTTER_ENCODABLE_VALUE_H_
#define HOST_BRIDGE_FLUTTER_ENCODABLE_VALUE_H_

#include <any>
#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <variant>
#include <vector>

// RTTI decides whether CustomEncodableValue::type() exists; found out from the
// compiler unless the build says.
#ifndef FLUTTER_ENABLE_RTTI
#if defined(_MSC_VER)
#ifdef _CPPRTTI
#define FLUTTER_ENABLE_RTTI 1
#endif
#elif defined(__clang__)
#if __has_feature(cxx_rtti)
#define FLUTTER_ENABLE_RTTI 1
#endif
#elif defined(__GNUC__)
#ifdef __GXX_RTTI
#define FLUTTER_ENABLE_RTTI 1
#endif
#endif
#endif  // FLUTTER_ENABLE_RTTI

namespace flutter {

static_assert(sizeof(double) == 8, "EncodableValue needs a 64-bit double");

// A value of a type of the plug-in's own, for codecs extended to carry it.
// Read it back with std::any_cast on the std::any it converts to.
class CustomEncodableValue {
 public:
  explicit CustomEncodableValue(const std::any& value) : value_(value) {}
  ~CustomEncodableValue() = default;
  // Moves are declared, and cannot throw: without them a declared destructor
  // leaves only the copy, and every EncodableValue would then be copied
  // whole wherever a vector of them grows.
  CustomEncodableValue(const CustomEncodableValue&) = default;
  CustomEncodableValue(CustomEncodableValue&&) noexcept = default;
  CustomEncodableValue& operator=(const CustomEncodableValue&) = default;
  CustomEncodableValue& operator=(CustomEncodableValue&&) noexcept = default;

  // NOLINTNEXTLINE(google-explicit-constructor): meant for std::any_cast.
  operator std::any&() { return value_; }
  // NOLINTNEXTLINE(google-explicit-constructor)
  operator const std::any&() const { return value_; }

#if defined(FLUTTER_ENABLE_RTTI) && FLUTTER_ENABLE_RTTI
  const std::type_info& type() const noexcept { return value_.type(); }
#endif

  // Identity, not value: only so that EncodableValue can be a map key. Two
  // custom values are equal only when they are the same object.
  bool operator<(const CustomEncodableValue& other) const { return this < &other; }
  bool operator==(const CustomEncodableValue& other) const { return this == &other; }

 private:
  std::any value_;
};

class EncodableValue;

using EncodableList = std::vector<EncodableValue>;
using EncodableMap = std::map<EncodableValue, EncodableValue>;

namespace internal {
// Keep this order: code may rely on the index of each alternative. It is
// also the order in which values of different kinds sort as map keys; it is
// not the codec's type byte.
using EncodableValueVariant =
    std::variant<std::monostate, bool, int32_t, int64_t, double, std::string, std::vector<uint8_t>,
                 std::vector<int32_t>, std::vector<int64_t>, std::vector<double>, EncodableList,
                 EncodableMap, CustomEncodableValue, std::vector<float>>;
}  // namespace internal

// Dart's null, bool, int (int32_t or int64_t, by size), double, String,
// Uint8List, Int32List, Int64List, Float32List, Float64List, List and Map.
// Use it as the std::variant it is: std::holds_alternative, std::get.
class EncodableValue : public internal::EncodableValueVariant {
 public:
  using super = internal::EncodableValueVariant;
  using super::super;
  using super::operator=;

  explicit EncodableValue() = default;

  // A string literal is a string, not a bool.
  explicit EncodableValue(const char* string) : super(std::string(string)) {}
  EncodableValue& operator=(const char* other) {
    *this = std::string(other);
    return *this;
  }

  // NOLINTNEXTLINE(google-explicit-constructor): the reason a custom value
  // exists is to become an EncodableValue.
  EncodableValue(const CustomEncodableValue& v) : super(v) {}

  // Every other conversion is explicit: an implicit one would turn, say, a
  // stray pointer into a bool without a word. Copies its argument, even an
  // rvalue, inside a noexcept constructor, as Flutter's does: a string, list
  // or map whose copy runs out of memory ends the process here, so the
  // allocation-failure tests see what a plug-in would meet on Flutter's
  // wrapper. Build such values in place (std::in_place_type) instead.
  template <class T>
  constexpr explicit EncodableValue(T&& t) noexcept : super(t) {}

  bool IsNull() const { return std::holds_alternative<std::monostate>(*this); }

  // An int of Dart arrives as int32_t or int64_t, after its size; this reads
  // either. Throws std::bad_variant_access for any other kind.
  int64_t LongValue() const {
    if (std::holds_alternative<int32_t>(*this)) return std::get<int32_t>(*this);
    return std::get<int64_t>(*this);
  }

  // The variant's own ordering, spelled out: the standard comparisons do not
  // reliably find it for a class derived from std::variant.
  friend bool operator<(const EncodableValue& lhs, const EncodableValue& rhs) {
    return static_cast<const super&>(lhs) < static_cast<const super&>(rhs);
  }
};

}  // namespace flutter

#endif  // HOST_BRIDGE_FLUTTER_ENCODABLE_VALUE_H_
