// Reads and writes single values in the standard codec's byte format.
//
// The format: one type byte, then the value. Sizes (of strings, lists, maps
// and typed lists) take one byte below 254, else 254 and a little-endian
// uint16, else 255 and a little-endian uint32. Doubles and the elements of
// typed lists are aligned to their element size, counted from the first byte
// of the message; padding bytes are zero.
#ifndef HOST_BRIDGE_STANDARD_CODEC_SERIALIZER_H_
#define HOST_BRIDGE_STANDARD_CODEC_SERIALIZER_H_

#include <cstddef>
#include <cstdint>
#include <vector>

#include "flutter/encodable_value.h"

namespace flutter {
namespace codec {

enum class TypeByte : uint8_t {
  kNull = 0,
  kTrue = 1,
  kFalse = 2,
  kInt32 = 3,
  kInt64 = 4,
  kLargeInt = 5,  // legacy hexadecimal text; never written, refused on read
  kFloat64 = 6,
  kString = 7,
  kUInt8List = 8,
  kInt32List = 9,
  kInt64List = 10,
  kFloat64List = 11,
  kList = 12,
  kMap = 13,
  kFloat32List = 14,
};

// Appends values to a message. The buffer is kept larger than the message,
// so that a short value costs one bounds check and no reallocation; the
// destructor cuts the spare (zeroed) room off.
class ByteWriter {
 public:
  explicit ByteWriter(std::vector<uint8_t>* out) : out_(out), position_(out->size()) {}
  ~ByteWriter() { out_->resize(position_); }
  ByteWriter(const ByteWriter&) = delete;
  ByteWriter& operator=(const ByteWriter&) = delete;

  // Throws std::length_error for a string, list, map or typed list of 2^32
  // or more elements, whose size the format cannot hold; the message is then
  // incomplete and must be dropped.
  void WriteValue(const EncodableValue& value);
  void WriteNull() { WriteByte(static_cast<uint8_t>(TypeByte::kNull)); }
  void WriteByte(uint8_t byte) { *Room(1) = byte; }
  // The type byte and the size of a sized value. A size of 2^32 or more
  // throws std::length_error and writes nothing.
  void WriteHeader(TypeByte type, size_t size);

 private:
  // count bytes at the message's end, for the caller to fill.
  uint8_t* Room(size_t count) {
    if (out_->size() - position_ < count) Grow(count);
    uint8_t* at = out_->data() + position_;
    position_ += count;
    return at;
  }
  void Grow(size_t count);
  void WriteRun(const void* bytes, size_t count);
  // Strings and uint8 lists: header, then the bytes without padding.
  void WriteSizedBytes(TypeByte type, const void* bytes, size_t count);
  void WriteAlignment(size_t alignment);
  template <typename E>
  void WriteTypedList(TypeByte type, const std::vector<E>& list);

  std::vector<uint8_t>* out_;
  size_t position_;  // the message's end, counted from its first byte
};

// Never reads past the end and never allocates more than the remaining bytes
// can fill; the first failure sticks and every later read fails too.
class ByteReader {
 public:
  ByteReader(const uint8_t* bytes, size_t size) : bytes_(bytes), size_(size) {}

  bool ReadValue(EncodableValue* value) { return ReadValue(value, 0); }
  bool ReadByte(uint8_t* byte);
  bool AtEnd() const { return position_ == size_; }
  bool failed() const { return failed_; }

 private:
  bool ReadValue(EncodableValue* value, int depth);
  bool ReadBytes(void* out, size_t count);
  bool ReadSize(size_t* size);
  bool ReadAlignment(size_t alignment);
  template <typename E>
  bool ReadTypedList(std::vector<E>* list);
  bool Fail() {
    failed_ = true;
    return false;
  }
  size_t Remaining() const { return size_ - position_; }

  const uint8_t* bytes_;
  size_t size_;
  size_t position_ = 0;
  bool failed_ = false;
};

}  // namespace codec
}  // namespace flutter

#endif  // HOST_BRIDGE_STANDARD_CODEC_SERIALIZER_H_
