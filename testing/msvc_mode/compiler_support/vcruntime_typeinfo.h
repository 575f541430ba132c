// Visual C++'s type_info as <typeinfo> expects it from vcruntime_typeinfo.h.
// The layout (virtual table, then the names) is the one clang's MSVC mode
// gives the objects that typeid refers to; the functions live in the runtime.
#pragma once

#include <vcruntime.h>

#pragma pack(push, _CRT_PACKING)

extern "C" {
struct __std_type_info_data {
  const char* _UndecoratedName;
  const char _DecoratedName[1];
  __std_type_info_data() = delete;
  __std_type_info_data(const __std_type_info_data&) = delete;
  __std_type_info_data& operator=(const __std_type_info_data&) = delete;
};

struct __type_info_node;
extern __type_info_node __type_info_root_node;

int __cdecl __std_type_info_compare(const __std_type_info_data* left,
                                    const __std_type_info_data* right);
size_t __cdecl __std_type_info_hash(const __std_type_info_data* data);
const char* __cdecl __std_type_info_name(__std_type_info_data* data, __type_info_node* root);
}

extern "C++" {

class type_info {
 public:
  type_info(const type_info&) = delete;
  type_info& operator=(const type_info&) = delete;
  virtual ~type_info() noexcept;

  size_t hash_code() const noexcept { return __std_type_info_hash(&data_); }
  bool operator==(const type_info& other) const noexcept {
    return __std_type_info_compare(&data_, &other.data_) == 0;
  }
  bool operator!=(const type_info& other) const noexcept { return !(*this == other); }
  bool before(const type_info& other) const noexcept {
    return __std_type_info_compare(&data_, &other.data_) < 0;
  }
  const char* name() const noexcept { return __std_type_info_name(&data_, &__type_info_root_node); }
  const char* raw_name() const noexcept { return data_._DecoratedName; }

 private:
  mutable __std_type_info_data data_;
};

namespace std {
using ::type_info;
}

}  // extern "C++"

#pragma pack(pop)
