// Wine's time.h, with C11's timespec and timespec_get, which <ctime> names
// and <chrono> uses.
#pragma once

#include_next <time.h>

#define TIME_UTC 1

struct timespec {
  time_t tv_sec;
  long tv_nsec;
};

#ifdef __cplusplus
extern "C" {
#endif
_ACRTIMP int __cdecl timespec_get(struct timespec* time, int base);
#ifdef __cplusplus
}
#endif
