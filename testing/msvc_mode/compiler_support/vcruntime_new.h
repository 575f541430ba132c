// The declarations of Visual C++'s vcruntime_new.h that <new> builds on: the
// tags and the replaceable forms of operator new and delete, which the C++
// runtime defines.
#pragma once

#include <vcruntime.h>

#pragma pack(push, _CRT_PACKING)

extern "C++" {

namespace std {
struct nothrow_t {
  explicit nothrow_t() = default;
};
extern nothrow_t const nothrow;

enum class align_val_t : size_t {};
}  // namespace std

[[nodiscard]] void* __CRTDECL operator new(size_t size);
[[nodiscard]] void* __CRTDECL operator new(size_t size, const std::nothrow_t&) noexcept;
[[nodiscard]] void* __CRTDECL operator new[](size_t size);
[[nodiscard]] void* __CRTDECL operator new[](size_t size, const std::nothrow_t&) noexcept;
void __CRTDECL operator delete(void* block) noexcept;
void __CRTDECL operator delete(void* block, const std::nothrow_t&) noexcept;
void __CRTDECL operator delete[](void* block) noexcept;
void __CRTDECL operator delete[](void* block, const std::nothrow_t&) noexcept;
void __CRTDECL operator delete(void* block, size_t size) noexcept;
void __CRTDECL operator delete[](void* block, size_t size) noexcept;

[[nodiscard]] void* __CRTDECL operator new(size_t size, std::align_val_t alignment);
[[nodiscard]] void* __CRTDECL operator new(size_t size, std::align_val_t alignment,
                                           const std::nothrow_t&) noexcept;
[[nodiscard]] void* __CRTDECL operator new[](size_t size, std::align_val_t alignment);
[[nodiscard]] void* __CRTDECL operator new[](size_t size, std::align_val_t alignment,
                                             const std::nothrow_t&) noexcept;
void __CRTDECL operator delete(void* block, std::align_val_t alignment) noexcept;
void __CRTDECL operator delete(void* block, std::align_val_t alignment,
                               const std::nothrow_t&) noexcept;
void __CRTDECL operator delete[](void* block, std::align_val_t alignment) noexcept;
void __CRTDECL operator delete[](void* block, std::align_val_t alignment,
                                 const std::nothrow_t&) noexcept;
void __CRTDECL operator delete(void* block, size_t size, std::align_val_t alignment) noexcept;
void __CRTDECL operator delete[](void* block, size_t size, std::align_val_t alignment) noexcept;

// Placement forms are inline; headers that define them too check these guards.
#ifndef __PLACEMENT_NEW_INLINE
#define __PLACEMENT_NEW_INLINE
[[nodiscard]] inline void* __CRTDECL operator new(size_t, void* where) noexcept { return where; }
inline void __CRTDECL operator delete(void*, void*) noexcept {}
#endif
#ifndef __PLACEMENT_VEC_NEW_INLINE
#define __PLACEMENT_VEC_NEW_INLINE
[[nodiscard]] inline void* __CRTDECL operator new[](size_t, void* where) noexcept { return where; }
inline void __CRTDECL operator delete[](void*, void*) noexcept {}
#endif

}  // extern "C++"

#pragma pack(pop)
