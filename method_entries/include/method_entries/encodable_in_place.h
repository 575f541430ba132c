// Values for the channel, made without the copy that can end the process.
// Header-only: only the plug-ins, which build against Flutter's client
// wrapper, include it.
#ifndef METHOD_ENTRIES_ENCODABLE_IN_PLACE_H_
#define METHOD_ENTRIES_ENCODABLE_IN_PLACE_H_

#include <flutter/encodable_value.h>

#include <type_traits>
#include <utility>

namespace method_entries {

// Returns a flutter::EncodableValue that holds value, moved (or copied) in
// by the variant's in-place constructor. Flutter's EncodableValue(T&&)
// copies its argument, even an rvalue, inside a noexcept constructor: a
// string, list or map whose copy runs out of memory there ends the process
// instead of reaching the entry's guard. Here an allocation that fails
// throws as any other does.
template <typename T>
flutter::EncodableValue EncodableInPlace(T&& value) {
  return flutter::EncodableValue(std::in_place_type<std::decay_t<T>>, std::forward<T>(value));
}

}  // namespace method_entries

#endif  // METHOD_ENTRIES_ENCODABLE_IN_PLACE_H_
