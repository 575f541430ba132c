// Wine's signal.h, with the C type that <csignal> names.
#pragma once

#include_next <signal.h>

typedef int sig_atomic_t;
