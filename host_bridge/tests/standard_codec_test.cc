// The standard codec against the published byte format, and against hostile
// bytes.
#include <flutter/method_result_functions.h>
#include <flutter/standard_message_codec.h>
#include <flutter/standard_method_codec.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <iterator>
#include <optional>
#include <limits>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <vector>

#include "standard_codec_serializer.h"

namespace {

// A vector of values that grows moves them; were a move able to throw, it
// would copy every nested list and map instead (decoding a 300-entry process
// list took twice as long that way).
static_assert(std::is_nothrow_move_constructible<flutter::EncodableValue>::value,
              "EncodableValue moves without throwing");

using flutter::EncodableList;
using flutter::EncodableMap;
using flutter::EncodableValue;
using Bytes = std::vector<uint8_t>;

const flutter::StandardMessageCodec& MessageCodec() {
  return flutter::StandardMessageCodec::GetInstance();
}
const flutter::StandardMethodCodec& MethodCodec() {
  return flutter::StandardMethodCodec::GetInstance();
}

Bytes Encode(const EncodableValue& value) { return *MessageCodec().EncodeMessage(value); }

struct EncodingCase {
  const char* name;
  EncodableValue value;
  Bytes bytes;
};

TEST(StandardMessageCodec, EncodesEachKindAsPublished) {
  const EncodingCase cases[] = {
      {"null", EncodableValue(), {0}},
      {"true", EncodableValue(true), {1}},
      {"false", EncodableValue(false), {2}},
      {"int32", EncodableValue(int32_t{-2}), {3, 0xFE, 0xFF, 0xFF, 0xFF}},
      {"int64", EncodableValue(int64_t{0x0102030405060708}), {4, 8, 7, 6, 5, 4, 3, 2, 1}},
      // A double is aligned to 8 from the message start: 7 bytes of padding.
      {"double", EncodableValue(1.0), {6, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xF0, 0x3F}},
      {"string", EncodableValue("hé"), {7, 3, 'h', 0xC3, 0xA9}},
      {"uint8 list", EncodableValue(Bytes{1, 2}), {8, 2, 1, 2}},
      {"int32 list", EncodableValue(std::vector<int32_t>{1}), {9, 1, 0, 0, 1, 0, 0, 0}},
      {"int64 list",
       EncodableValue(std::vector<int64_t>{1}),
       {10, 1, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0}},
      {"float64 list",
       EncodableValue(std::vector<double>{0.0}),
       {11, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
      {"float32 list", EncodableValue(std::vector<float>{1.0f}), {14, 1, 0, 0, 0, 0, 0x80, 0x3F}},
      {"list",
       EncodableValue(EncodableList{EncodableValue(true), EncodableValue()}),
       {12, 2, 1, 0}},
      {"map",
       EncodableValue(EncodableMap{{EncodableValue("a"), EncodableValue(false)}}),
       {13, 1, 7, 1, 'a', 2}},
  };
  for (const EncodingCase& c : cases) {
    EXPECT_EQ(Encode(c.value), c.bytes) << c.name;
    auto decoded = MessageCodec().DecodeMessage(c.bytes);
    ASSERT_TRUE(decoded) << c.name;
    EXPECT_EQ(*decoded, c.value) << c.name;
  }
}

TEST(StandardMessageCodec, SizesUseTheEscapesAtTheirBoundaries) {
  struct SizeCase {
    size_t size;
    Bytes header;
  };
  const SizeCase cases[] = {
      {253, {8, 253}},
      {254, {8, 254, 254, 0}},
      {65535, {8, 254, 0xFF, 0xFF}},
      {65536, {8, 255, 0, 0, 1, 0}},
  };
  for (const SizeCase& c : cases) {
    const Bytes payload(c.size, 0xAB);
    const Bytes encoded = Encode(EncodableValue(payload));
    ASSERT_EQ(encoded.size(), c.header.size() + c.size) << c.size;
    EXPECT_TRUE(std::equal(c.header.begin(), c.header.end(), encoded.begin())) << c.size;
    auto decoded = MessageCodec().DecodeMessage(encoded);
    ASSERT_TRUE(decoded) << c.size;
    EXPECT_EQ(std::get<Bytes>(*decoded), payload) << c.size;
  }
}

// A size of 2^32 or more has no form in the format. A value that large
// takes 4 GiB or more (a string or uint8 list; 2^32 elements of any other
// kind take more still), so the size writer is tested on its own.
TEST(StandardMessageCodec, RefusesSizesItCannotWrite) {
  static_assert(sizeof(size_t) == 8, "a 64-bit target");
  const struct {
    size_t size;
    Bytes header;  // empty: refused
  } cases[] = {
      {0xFFFFFFFF, {7, 255, 0xFF, 0xFF, 0xFF, 0xFF}},
      {size_t{1} << 32, {}},
      {(size_t{1} << 32) + 5, {}},  // not the size 5
      {std::numeric_limits<size_t>::max(), {}},
  };
  for (const auto& c : cases) {
    Bytes message = {12, 1};  // a list the value was to go in
    {
      flutter::codec::ByteWriter writer(&message);
      if (c.header.empty()) {
        EXPECT_THROW(writer.WriteHeader(flutter::codec::TypeByte::kString, c.size),
                     std::length_error)
            << c.size;
      } else {
        writer.WriteHeader(flutter::codec::TypeByte::kString, c.size);
      }
    }
    Bytes expected = {12, 1};
    expected.insert(expected.end(), c.header.begin(), c.header.end());
    EXPECT_EQ(message, expected) << c.size;  // a refusal writes nothing
  }
}

TEST(StandardMessageCodec, LongAndShortValuesKeepTheirPlaceInOneMessage) {
  // Short values are written into spare room, long ones appended directly; in
  // any order, a list's bytes are its header and then each element's own.
  const size_t lengths[] = {0, 1, 60, 253, 254, 300, 4000, 65535, 65536, 100000, 2, 7, 70000, 3};
  EncodableList list;
  Bytes expected = {12, static_cast<uint8_t>(std::size(lengths))};
  for (size_t i = 0; i < std::size(lengths); ++i) {
    const EncodableValue text(std::string(lengths[i], static_cast<char>('a' + i)));
    list.push_back(text);
    const Bytes alone = Encode(text);
    expected.insert(expected.end(), alone.begin(), alone.end());
  }
  EXPECT_EQ(Encode(EncodableValue(list)), expected);

  // Padding after a long run still counts from the message's first byte.
  const EncodableValue mixed(
      EncodableList{EncodableValue(std::string(70001, 'x')), EncodableValue(2.5),
                    EncodableValue(std::vector<int64_t>(9000, -3)), EncodableValue(int32_t{4}),
                    EncodableValue(Bytes{1, 2, 3}), EncodableValue(std::vector<double>{0.25})});
  auto decoded = MessageCodec().DecodeMessage(Encode(mixed));
  ASSERT_TRUE(decoded);
  EXPECT_EQ(*decoded, mixed);
}

TEST(StandardMessageCodec, AlignsDoublesAndTypedListsFromTheMessageStart) {
  // Inside a list, each element starts at a different offset; padding keeps
  // every double and typed-list element on its own alignment.
  for (size_t prefix = 0; prefix < 9; ++prefix) {
    EncodableList list;
    list.push_back(EncodableValue(std::string(prefix, 'x')));
    list.push_back(EncodableValue(2.5));
    list.push_back(EncodableValue(std::vector<int32_t>{7, -7}));
    list.push_back(EncodableValue(std::vector<int64_t>{-1}));
    list.push_back(EncodableValue(std::vector<float>{0.5f}));
    list.push_back(EncodableValue(std::vector<double>{std::numeric_limits<double>::infinity()}));
    const EncodableValue value(list);
    const Bytes encoded = Encode(value);
    auto decoded = MessageCodec().DecodeMessage(encoded);
    ASSERT_TRUE(decoded) << "prefix " << prefix;
    EXPECT_EQ(*decoded, value) << "prefix " << prefix;
    // The double's 8 bytes start on a multiple of 8.
    const size_t double_type_at = 1 + 1 + 1 + 1 + prefix;
    ASSERT_EQ(encoded[double_type_at], 6) << "prefix " << prefix;
    size_t double_at = double_type_at + 1;
    while (double_at % 8 != 0) EXPECT_EQ(encoded[double_at++], 0) << "padding is zero";
    double read = 0;
    std::memcpy(&read, &encoded[double_at], 8);
    EXPECT_EQ(read, 2.5) << "prefix " << prefix;
  }
}

TEST(StandardMessageCodec, RoundTripsNestedValues) {
  EncodableMap inner{{EncodableValue(int32_t{1}), EncodableValue(std::vector<double>{1.5, -2})},
                     {EncodableValue("k"), EncodableValue(EncodableList{})}};
  EncodableValue value(EncodableList{EncodableValue(inner), EncodableValue(int64_t{-5}),
                                     EncodableValue(std::string("a\0b", 3)),
                                     EncodableValue(std::nan(""))});
  auto decoded = MessageCodec().DecodeMessage(Encode(value));
  ASSERT_TRUE(decoded);
  const auto& list = std::get<EncodableList>(*decoded);
  ASSERT_EQ(list.size(), 4u);
  EXPECT_EQ(list[0], EncodableValue(inner));
  EXPECT_EQ(std::get<std::string>(list[2]).size(), 3u);
  EXPECT_TRUE(std::isnan(std::get<double>(list[3])));
}

TEST(StandardMessageCodec, MapKeysInAnyOrderAndARepeatedKeyKeepsItsLastValue) {
  const Bytes bytes = {13, 4,                       // map of four entries
                       7,  1, 'b', 3, 1, 0, 0, 0,   // "b": 1
                       7,  1, 'a', 3, 2, 0, 0, 0,   // "a": 2
                       7,  1, 'c', 3, 3, 0, 0, 0,   // "c": 3
                       7,  1, 'b', 3, 4, 0, 0, 0};  // "b" again: 4
  auto decoded = MessageCodec().DecodeMessage(bytes);
  ASSERT_TRUE(decoded);
  EXPECT_EQ(*decoded, EncodableValue(EncodableMap{
                          {EncodableValue("a"), EncodableValue(int32_t{2})},
                          {EncodableValue("b"), EncodableValue(int32_t{4})},
                          {EncodableValue("c"), EncodableValue(int32_t{3})},
                      }));
}

TEST(StandardMessageCodec, RefusesHostileBytes) {
  Bytes deep(200, 12);  // lists nested 200 deep, each claiming one element
  for (size_t i = 1; i < deep.size(); i += 2) deep[i] = 1;
  const struct {
    const char* name;
    Bytes bytes;
  } cases[] = {
      {"unknown type byte", {15}},
      {"legacy large integer", {5, 1, '1'}},
      {"truncated int32", {3, 1, 2}},
      {"truncated double padding", {6, 0, 0}},
      {"string size past the end", {7, 5, 'a'}},
      {"uint16 size past the end", {7, 254, 0xFF, 0xFF, 'a'}},
      {"uint32 size far past the end", {8, 255, 0xFF, 0xFF, 0xFF, 0x7F}},
      {"truncated size escape", {7, 255, 1}},
      {"int64 list claiming 2^29 elements", {10, 255, 0, 0, 0, 0x20, 0, 0}},
      {"list claiming more elements than bytes", {12, 255, 0xFF, 0xFF, 0xFF, 0xFF, 0}},
      {"map claiming more entries than bytes", {13, 200, 0, 0}},
      {"map with a key and no value", {13, 1, 0}},
      {"trailing bytes", {0, 0}},
      {"nesting past the limit", deep},
  };
  for (const auto& c : cases) {
    EXPECT_FALSE(MessageCodec().DecodeMessage(c.bytes)) << c.name;
  }
}

TEST(StandardMethodCodec, MethodCallsCarryNameThenArgument) {
  flutter::MethodCall<EncodableValue> call("m", std::make_unique<EncodableValue>(true));
  EXPECT_EQ(*MethodCodec().EncodeMethodCall(call), (Bytes{7, 1, 'm', 1}));
  flutter::MethodCall<EncodableValue> bare("m", nullptr);
  EXPECT_EQ(*MethodCodec().EncodeMethodCall(bare), (Bytes{7, 1, 'm', 0}));

  auto decoded = MethodCodec().DecodeMethodCall(Bytes{7, 1, 'm', 3, 9, 0, 0, 0});
  ASSERT_TRUE(decoded);
  EXPECT_EQ(decoded->method_name(), "m");
  ASSERT_NE(decoded->arguments(), nullptr);
  EXPECT_EQ(*decoded->arguments(), EncodableValue(int32_t{9}));
  // Only a name: the call carries the null value, as with Flutter's codec.
  auto name_only = MethodCodec().DecodeMethodCall(Bytes{7, 1, 'm'});
  ASSERT_TRUE(name_only);
  ASSERT_NE(name_only->arguments(), nullptr);
  EXPECT_TRUE(name_only->arguments()->IsNull());

  const Bytes malformed[] = {{}, {3, 1, 0, 0, 0}, {7, 1, 'm', 0, 0}, {7, 9, 'm'}, {0}};
  for (const Bytes& bytes : malformed) EXPECT_FALSE(MethodCodec().DecodeMethodCall(bytes));
}

struct Answer {
  std::string kind;
  std::string code;
  std::string message;
  std::optional<EncodableValue> value;
};

bool DecodeAnswer(const Bytes& bytes, Answer* answer) {
  flutter::MethodResultFunctions<EncodableValue> result(
      [answer](const EncodableValue* value) {
        answer->kind = "success";
        if (value) answer->value = *value;
      },
      [answer](const std::string& code, const std::string& message, const EncodableValue* details) {
        answer->kind = "error";
        answer->code = code;
        answer->message = message;
        if (details) answer->value = *details;
      },
      [answer] { answer->kind = "notImplemented"; });
  return MethodCodec().DecodeAndProcessResponseEnvelope(bytes.data(), bytes.size(), &result);
}

TEST(StandardMethodCodec, EnvelopesAsPublished) {
  const EncodableValue value(int32_t{1});
  EXPECT_EQ(*MethodCodec().EncodeSuccessEnvelope(&value), (Bytes{0, 3, 1, 0, 0, 0}));
  EXPECT_EQ(*MethodCodec().EncodeSuccessEnvelope(), (Bytes{0, 0}));
  EXPECT_EQ(*MethodCodec().EncodeErrorEnvelope("E", "msg"),
            (Bytes{1, 7, 1, 'E', 7, 3, 'm', 's', 'g', 0}));
  EXPECT_EQ(*MethodCodec().EncodeErrorEnvelope("E", "", &value),
            (Bytes{1, 7, 1, 'E', 0, 3, 1, 0, 0, 0}));

  Answer answer;
  ASSERT_TRUE(DecodeAnswer({}, &answer));
  EXPECT_EQ(answer.kind, "notImplemented");

  answer = Answer();
  // A double after the envelope byte is aligned from the envelope's start.
  ASSERT_TRUE(DecodeAnswer({0, 6, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xF0, 0x3F}, &answer));
  EXPECT_EQ(answer.kind, "success");
  EXPECT_EQ(answer.value, EncodableValue(1.0));

  answer = Answer();
  ASSERT_TRUE(DecodeAnswer({1, 7, 1, 'E', 0, 0, 7, 2, 's', 't'}, &answer));  // with a stack trace
  EXPECT_EQ(answer.kind, "error");
  EXPECT_EQ(answer.code, "E");
  EXPECT_EQ(answer.message, "");

  const Bytes malformed[] = {{2}, {0}, {0, 0, 0}, {1, 0, 0, 0}, {1, 7, 1, 'E', 3, 0, 0, 0, 0, 0}};
  for (const Bytes& bytes : malformed) {
    Answer ignored;
    EXPECT_FALSE(DecodeAnswer(bytes, &ignored));
    EXPECT_EQ(ignored.kind, "") << "nothing answered for malformed bytes";
  }
}

}  // namespace
