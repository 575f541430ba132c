// EncodableValue as a plug-in author meets it in Flutter's client wrapper:
// the alternatives' order, which conversions are explicit, LongValue and
// custom values.
#include <flutter/encodable_value.h>

#include <gtest/gtest.h>

#include <any>
#include <string>
#include <type_traits>
#include <typeinfo>
#include <variant>
#include <vector>

namespace {

using flutter::CustomEncodableValue;
using flutter::EncodableList;
using flutter::EncodableMap;
using flutter::EncodableValue;
using Variant = flutter::internal::EncodableValueVariant;

template <size_t kIndex, typename T>
constexpr bool At = std::is_same_v<std::variant_alternative_t<kIndex, Variant>, T>;

// The index of each alternative is part of Flutter's interface.
static_assert(std::variant_size_v<Variant> == 14);
static_assert(At<0, std::monostate>);
static_assert(At<1, bool>);
static_assert(At<2, int32_t>);
static_assert(At<3, int64_t>);
static_assert(At<4, double>);
static_assert(At<5, std::string>);
static_assert(At<6, std::vector<uint8_t>>);
static_assert(At<7, std::vector<int32_t>>);
static_assert(At<8, std::vector<int64_t>>);
static_assert(At<9, std::vector<double>>);
static_assert(At<10, EncodableList>);
static_assert(At<11, EncodableMap>);
static_assert(At<12, CustomEncodableValue>);
static_assert(At<13, std::vector<float>>);

// Flutter declares an explicit converting constructor over the variant's
// own; a custom value converts implicitly, a string literal is a string.
static_assert(std::is_constructible_v<EncodableValue, int32_t>);
static_assert(std::is_convertible_v<CustomEncodableValue, EncodableValue>);
static_assert(!std::is_convertible_v<std::any, CustomEncodableValue>);
static_assert(!std::is_convertible_v<EncodableValue*, EncodableValue>);

// The default constructor is explicit: `EncodableValue v = {};` does not
// compile.
template <typename T>
void TakeByCopyListInitialization(T);
template <typename T, typename = void>
struct ImplicitlyDefaultConstructible : std::false_type {};
template <typename T>
struct ImplicitlyDefaultConstructible<T, std::void_t<decltype(TakeByCopyListInitialization<T>({}))>>
    : std::true_type {};
static_assert(!ImplicitlyDefaultConstructible<EncodableValue>::value);
static_assert(ImplicitlyDefaultConstructible<std::string>::value, "the probe itself works");

TEST(EncodableValueTest, LiteralsAndDefaultsAreWhatTheyLookLike) {
  EXPECT_TRUE(EncodableValue().IsNull());
  EXPECT_TRUE(std::holds_alternative<std::string>(EncodableValue("text")));
  EncodableValue value;
  value = "assigned";
  EXPECT_EQ(std::get<std::string>(value), "assigned");
  EXPECT_TRUE(std::holds_alternative<bool>(EncodableValue(true)));
  // The converting constructor copies even an rvalue, as Flutter's does.
  std::string kept = "kept";
  EXPECT_EQ(std::get<std::string>(EncodableValue(std::move(kept))), "kept");
  EXPECT_EQ(kept, "kept");
}

TEST(EncodableValueTest, LongValueReadsEitherIntegerAndThrowsForAnythingElse) {
  EXPECT_EQ(EncodableValue(int32_t{-7}).LongValue(), -7);
  EXPECT_EQ(EncodableValue(int64_t{1} << 40).LongValue(), int64_t{1} << 40);
  const EncodableValue kOthers[] = {EncodableValue(), EncodableValue(true), EncodableValue(1.5),
                                    EncodableValue("1"), EncodableValue(EncodableList{})};
  for (const EncodableValue& other : kOthers) {
    EXPECT_THROW(other.LongValue(), std::bad_variant_access) << "alternative " << other.index();
  }
}

struct Point {
  int x;
  int y;
};

TEST(EncodableValueTest, CustomValuesCarryAnyTypeAndCompareByIdentity) {
  EncodableValue value = CustomEncodableValue(Point{3, 4});
  ASSERT_TRUE(std::holds_alternative<CustomEncodableValue>(value));
  const auto& custom = std::get<CustomEncodableValue>(value);
  EXPECT_EQ(custom.type(), typeid(Point));
  EXPECT_EQ(std::any_cast<Point>(static_cast<const std::any&>(custom)).y, 4);

  EncodableMap map;
  map[CustomEncodableValue(Point{1, 1})] = EncodableValue(1);
  map[CustomEncodableValue(Point{1, 1})] = EncodableValue(2);
  EXPECT_EQ(map.size(), 2u) << "equal contents, two objects, two keys";
}

TEST(EncodableValueTest, KindsSortInTheOrderOfTheAlternatives) {
  const EncodableValue kAscending[] = {EncodableValue(),
                                       EncodableValue(false),
                                       EncodableValue(int32_t{9}),
                                       EncodableValue(int64_t{0}),
                                       EncodableValue(0.0),
                                       EncodableValue("a"),
                                       EncodableValue(std::vector<uint8_t>{}),
                                       EncodableValue(EncodableList{}),
                                       EncodableValue(EncodableMap{}),
                                       EncodableValue(std::vector<float>{})};
  for (size_t i = 1; i < std::size(kAscending); ++i) {
    EXPECT_TRUE(kAscending[i - 1] < kAscending[i]) << i;
    EXPECT_FALSE(kAscending[i] < kAscending[i - 1]) << i;
  }
}

}  // namespace
