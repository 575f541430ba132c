// Wine's string.h, with <errno.h>, which the Universal CRT's string.h brings
// along and <string> relies on for ERANGE.
#pragma once

#include_next <string.h>
#include <errno.h>
