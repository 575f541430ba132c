// Wine's stdio.h, with the va_list forms of scanf (inline over the common
// entry point, as the Universal CRT has them) and the buffer query of
// <fstream>'s file buffer.
#pragma once

#include_next <stdio.h>

static inline int __cdecl vfscanf(FILE* file, const char* format, va_list arguments) {
  return __stdio_common_vfscanf(_CRT_INTERNAL_LOCAL_SCANF_OPTIONS, file, format, NULL, arguments);
}
static inline int __cdecl vscanf(const char* format, va_list arguments) {
  return vfscanf(stdin, format, arguments);
}
static inline int __cdecl vsscanf(const char* text, const char* format, va_list arguments) {
  return __stdio_common_vsscanf(_CRT_INTERNAL_LOCAL_SCANF_OPTIONS, text, (size_t)-1, format, NULL,
                                arguments);
}

#ifdef __cplusplus
extern "C" {
#endif
_ACRTIMP errno_t __cdecl _get_stream_buffer_pointers(FILE* file, char*** base, char*** pointer,
                                                     int** count);
#ifdef __cplusplus
}
#endif
