// Wine's corecrt.h, with the conversion state type the Universal CRT names
// _Mbstatet. Wine's mbstate_t is an int, so this is the same int.
#pragma once

#include_next <corecrt.h>

typedef int _Mbstatet;
