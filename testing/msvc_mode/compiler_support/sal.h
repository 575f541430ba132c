// Source annotations that Microsoft's STL uses and the sal.h of Wine or
// mingw-w64 leaves out (the last one only mingw-w64's). They guide only the
// code analyser, so each expands to nothing.
#pragma once

#include_next <sal.h>

#ifndef _Analysis_assume_
#define _Analysis_assume_(expression)
#endif
#ifndef _Check_return_opt_
#define _Check_return_opt_
#endif
#ifndef _Pre_satisfies_
#define _Pre_satisfies_(condition)
#endif
#ifndef _Deref_post_opt_valid_
#define _Deref_post_opt_valid_
#endif
