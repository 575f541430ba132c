// Wine's windef.h makes `inline` a macro for C++ too, which Microsoft's STL
// refuses (xkeycheck.h). The keyword means the same in C++, so the macro goes.
#include_next <windef.h>
#undef inline
