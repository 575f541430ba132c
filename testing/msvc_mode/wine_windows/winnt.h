// Wine's winnt.h defines its own inline _InterlockedCompareExchange128 for any
// compiler but MSVC itself; clang in MSVC mode has that name as a builtin and
// refuses the definition. The name is moved aside while Wine's header is
// read, so later uses reach the builtin.
#define _InterlockedCompareExchange128 msvc_mode_wine_InterlockedCompareExchange128
#include_next <winnt.h>
#undef _InterlockedCompareExchange128
