// Source annotations that Microsoft's STL uses and the Windows header sets'
// sal.h leave out (the last one only mingw-w64's). The annotations only guide the code analyser, so
// each expands to nothing.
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
