// Wine's wchar.h, with the wide functions of C99 that <cwchar> names and the
// Universal CRT has (the scanf forms inline over the common entry point, as
// there), and <errno.h>, which the Universal CRT's wchar.h brings along.
#pragma once

#include_next <wchar.h>
#include <errno.h>

// The runtime keeps no orientation per stream; the Universal CRT answers the
// requested one.
static inline int __cdecl fwide(FILE*, int mode) { return mode; }
static inline int __cdecl mbsinit(const mbstate_t* state) { return state == NULL || *state == 0; }
static inline int __cdecl vfwscanf(FILE* file, const wchar_t* format, va_list arguments) {
  return __stdio_common_vfwscanf(_CRT_INTERNAL_LOCAL_SCANF_OPTIONS, file, format, NULL, arguments);
}
static inline int __cdecl vswscanf(const wchar_t* text, const wchar_t* format, va_list arguments) {
  return __stdio_common_vswscanf(_CRT_INTERNAL_LOCAL_SCANF_OPTIONS, text, (size_t)-1, format, NULL,
                                 arguments);
}
static inline int __cdecl vwscanf(const wchar_t* format, va_list arguments) {
  return vfwscanf(stdin, format, arguments);
}
static inline long double __cdecl wcstold(const wchar_t* text, wchar_t** end) {
  return wcstod(text, end);
}
