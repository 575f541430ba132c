// Wine's stdlib.h, with the quick-exit pair of C11 and the C++ overloads of
// abs that the Universal CRT's stdlib.h declares and <cstdlib> relies on.
#pragma once

#include_next <stdlib.h>

#ifdef __cplusplus
extern "C" {
#endif
_ACRTIMP int __cdecl at_quick_exit(void(__cdecl*)(void));
_ACRTIMP void __cdecl quick_exit(int);
#ifdef __cplusplus
}

extern "C++" {
inline long abs(long value) { return labs(value); }
inline long long abs(long long value) { return llabs(value); }
}
#endif
