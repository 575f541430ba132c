#include "standard_codec_serializer.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <stdexcept>
#include <string>
#include <utility>

#include "flutter/standard_message_codec.h"

namespace flutter {
namespace codec {

namespace {

// Numbers are copied as they lie in memory: the format is little-endian, and
// so are all the targets we build for.
#if defined(__BYTE_ORDER__)
static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__, "little-endian target expected");
#endif

// Doubles and float32 lists travel as IEEE 754 binary64 and binary32.
static_assert(sizeof(float) == 4 && sizeof(double) == 8, "IEEE 754 floats expected");

}  // namespace

void ByteWriter::Grow(size_t count) {
  // Doubling keeps the cost of growth proportional to the message.
  out_->resize(std::max({position_ + count, 2 * out_->size(), size_t{64}}));
}

// The type byte and the size: one byte below 254, else 254 and a uint16,
// else 255 and a uint32.
void ByteWriter::WriteHeader(TypeByte type, size_t size) {
  // Refuses before writing anything: cut to 32 bits, the size would describe
  // another message.
  if (size > std::numeric_limits<uint32_t>::max()) {
    throw std::length_error("the standard codec cannot write a size of 2^32 or more");
  }
  if (size < 254) {
    uint8_t* at = Room(2);
    at[0] = static_cast<uint8_t>(type);
    at[1] = static_cast<uint8_t>(size);
  } else if (size <= 0xFFFF) {
    uint8_t* at = Room(4);
    at[0] = static_cast<uint8_t>(type);
    at[1] = 254;
    const uint16_t value = static_cast<uint16_t>(size);
    std::memcpy(at + 2, &value, sizeof(value));
  } else {
    uint8_t* at = Room(6);
    at[0] = static_cast<uint8_t>(type);
    at[1] = 255;
    const uint32_t value = static_cast<uint32_t>(size);
    std::memcpy(at + 2, &value, sizeof(value));
  }
}

void ByteWriter::WriteRun(const void* bytes, size_t count) {
  if (count == 0) return;
  if (out_->size() - position_ >= count) {
    std::memcpy(Room(count), bytes, count);
    return;
  }
  // A run longer than the spare room is appended directly: growing the room
  // first would zero bytes only to overwrite them.
  const auto* begin = static_cast<const uint8_t*>(bytes);
  out_->resize(position_);
  out_->insert(out_->end(), begin, begin + count);
  position_ += count;
}

void ByteWriter::WriteSizedBytes(TypeByte type, const void* bytes, size_t count) {
  if (count < 254 && out_->size() - position_ >= 2 + count) {
    // Short ones, the most common, take a single check.
    uint8_t* at = Room(2 + count);
    at[0] = static_cast<uint8_t>(type);
    at[1] = static_cast<uint8_t>(count);
    // Copies nothing for an empty list, whose data() may be null.
    if (count != 0) std::memcpy(at + 2, bytes, count);
    return;
  }
  WriteHeader(type, count);
  WriteRun(bytes, count);
}

void ByteWriter::WriteAlignment(size_t alignment) {
  const size_t misalignment = position_ % alignment;
  if (misalignment != 0) {
    const size_t padding = alignment - misalignment;
    std::memset(Room(padding), 0, padding);
  }
}

template <typename E>
void ByteWriter::WriteTypedList(TypeByte type, const std::vector<E>& list) {
  WriteHeader(type, list.size());
  if constexpr (sizeof(E) > 1) WriteAlignment(sizeof(E));
  WriteRun(list.data(), list.size() * sizeof(E));
}

void ByteWriter::WriteValue(const EncodableValue& value) {
  // Text first: most of what travels is strings.
  if (const auto* s = std::get_if<std::string>(&value)) {
    WriteSizedBytes(TypeByte::kString, s->data(), s->size());
  } else if (value.IsNull()) {
    WriteByte(static_cast<uint8_t>(TypeByte::kNull));
  } else if (const auto* b = std::get_if<bool>(&value)) {
    WriteByte(static_cast<uint8_t>(*b ? TypeByte::kTrue : TypeByte::kFalse));
  } else if (const auto* i32 = std::get_if<int32_t>(&value)) {
    uint8_t* at = Room(1 + sizeof(*i32));
    at[0] = static_cast<uint8_t>(TypeByte::kInt32);
    std::memcpy(at + 1, i32, sizeof(*i32));
  } else if (const auto* i64 = std::get_if<int64_t>(&value)) {
    uint8_t* at = Room(1 + sizeof(*i64));
    at[0] = static_cast<uint8_t>(TypeByte::kInt64);
    std::memcpy(at + 1, i64, sizeof(*i64));
  } else if (const auto* d = std::get_if<double>(&value)) {
    WriteByte(static_cast<uint8_t>(TypeByte::kFloat64));
    WriteAlignment(8);
    std::memcpy(Room(sizeof(*d)), d, sizeof(*d));
  } else if (const auto* list = std::get_if<EncodableList>(&value)) {
    WriteHeader(TypeByte::kList, list->size());
    for (const EncodableValue& element : *list) WriteValue(element);
  } else if (const auto* map = std::get_if<EncodableMap>(&value)) {
    WriteHeader(TypeByte::kMap, map->size());
    for (const auto& [key, element] : *map) {
      WriteValue(key);
      WriteValue(element);
    }
  } else if (const auto* u8 = std::get_if<std::vector<uint8_t>>(&value)) {
    WriteSizedBytes(TypeByte::kUInt8List, u8->data(), u8->size());
  } else if (const auto* l32 = std::get_if<std::vector<int32_t>>(&value)) {
    WriteTypedList(TypeByte::kInt32List, *l32);
  } else if (const auto* l64 = std::get_if<std::vector<int64_t>>(&value)) {
    WriteTypedList(TypeByte::kInt64List, *l64);
  } else if (const auto* f64 = std::get_if<std::vector<double>>(&value)) {
    WriteTypedList(TypeByte::kFloat64List, *f64);
  } else if (const auto* f32 = std::get_if<std::vector<float>>(&value)) {
    WriteTypedList(TypeByte::kFloat32List, *f32);
  }
}

bool ByteReader::ReadByte(uint8_t* byte) { return ReadBytes(byte, 1); }

bool ByteReader::ReadBytes(void* out, size_t count) {
  if (failed_ || count > Remaining()) return Fail();
  if (count != 0) std::memcpy(out, bytes_ + position_, count);
  position_ += count;
  return true;
}

bool ByteReader::ReadSize(size_t* size) {
  uint8_t first = 0;
  if (!ReadByte(&first)) return false;
  if (first < 254) {
    *size = first;
  } else if (first == 254) {
    uint16_t value = 0;
    if (!ReadBytes(&value, sizeof(value))) return false;
    *size = value;
  } else {
    uint32_t value = 0;
    if (!ReadBytes(&value, sizeof(value))) return false;
    *size = value;
  }
  return true;
}

bool ByteReader::ReadAlignment(size_t alignment) {
  const size_t misalignment = position_ % alignment;
  if (misalignment == 0) return true;
  const size_t padding = alignment - misalignment;
  if (padding > Remaining()) return Fail();
  position_ += padding;
  return true;
}

template <typename E>
bool ByteReader::ReadTypedList(std::vector<E>* list) {
  size_t count = 0;
  if (!ReadSize(&count)) return false;
  if constexpr (sizeof(E) > 1) {
    if (!ReadAlignment(sizeof(E))) return false;
  }
  // Check before allocating: the elements must all be in the message.
  if (count > Remaining() / sizeof(E)) return Fail();
  list->resize(count);
  return ReadBytes(list->data(), count * sizeof(E));
}

// Each value is built in place in *value.
bool ByteReader::ReadValue(EncodableValue* value, int depth) {
  uint8_t type = 0;
  if (!ReadByte(&type)) return false;
  switch (static_cast<TypeByte>(type)) {
    case TypeByte::kNull:
      value->emplace<std::monostate>();
      return true;
    case TypeByte::kTrue:
      value->emplace<bool>(true);
      return true;
    case TypeByte::kFalse:
      value->emplace<bool>(false);
      return true;
    case TypeByte::kInt32:
      return ReadBytes(&value->emplace<int32_t>(), sizeof(int32_t));
    case TypeByte::kInt64:
      return ReadBytes(&value->emplace<int64_t>(), sizeof(int64_t));
    case TypeByte::kFloat64:
      return ReadAlignment(8) && ReadBytes(&value->emplace<double>(), sizeof(double));
    case TypeByte::kString: {
      size_t length = 0;
      if (!ReadSize(&length)) return false;
      if (length > Remaining()) return Fail();
      value->emplace<std::string>(reinterpret_cast<const char*>(bytes_ + position_), length);
      position_ += length;
      return true;
    }
    case TypeByte::kUInt8List:
      return ReadTypedList(&value->emplace<std::vector<uint8_t>>());
    case TypeByte::kInt32List:
      return ReadTypedList(&value->emplace<std::vector<int32_t>>());
    case TypeByte::kInt64List:
      return ReadTypedList(&value->emplace<std::vector<int64_t>>());
    case TypeByte::kFloat64List:
      return ReadTypedList(&value->emplace<std::vector<double>>());
    case TypeByte::kFloat32List:
      return ReadTypedList(&value->emplace<std::vector<float>>());
    case TypeByte::kList: {
      if (depth >= StandardMessageCodec::kMaxNestingDepth) return Fail();
      size_t count = 0;
      if (!ReadSize(&count)) return false;
      // Every element takes at least its type byte. Nothing is reserved up
      // front: nested lists could each claim the whole rest of the message.
      if (count > Remaining()) return Fail();
      auto& list = value->emplace<EncodableList>();
      for (size_t i = 0; i < count; ++i) {
        if (!ReadValue(&list.emplace_back(), depth + 1)) return false;
      }
      return true;
    }
    case TypeByte::kMap: {
      if (depth >= StandardMessageCodec::kMaxNestingDepth) return Fail();
      size_t count = 0;
      if (!ReadSize(&count)) return false;
      // Every entry takes at least two type bytes.
      if (count > Remaining() / 2) return Fail();
      auto& map = value->emplace<EncodableMap>();
      for (size_t i = 0; i < count; ++i) {
        EncodableValue key;
        EncodableValue element;
        if (!ReadValue(&key, depth + 1) || !ReadValue(&element, depth + 1)) return false;
        // A repeated key keeps its last value, as a map literal would. Keys
        // mostly arrive in order, so the end is tried first.
        map.insert_or_assign(map.end(), std::move(key), std::move(element));
      }
      return true;
    }
    case TypeByte::kLargeInt:
    default:
      return Fail();
  }
}

}  // namespace codec
}  // namespace flutter
