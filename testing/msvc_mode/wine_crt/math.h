// Wine's math.h, with what the Universal CRT's math.h has besides and <cmath>
// names: the evaluation types, the long double family (long double is double
// in MSVC, so each forwards to the double function), a few C99 functions,
// and in C++ the classification functions where Wine has macros, which would
// rewrite <cmath>'s own overloads of those names.
#pragma once

#include_next <math.h>

typedef float float_t;
typedef double double_t;

#ifdef __cplusplus
extern "C" {
#endif
_ACRTIMP double __cdecl erfc(double);
_ACRTIMP float __cdecl erfcf(float);
_ACRTIMP double __cdecl fma(double, double, double);
_ACRTIMP float __cdecl fmaf(float, float, float);
_ACRTIMP double __cdecl nan(const char*);
_ACRTIMP float __cdecl nanf(const char*);
_ACRTIMP double __cdecl nexttoward(double, long double);
_ACRTIMP float __cdecl nexttowardf(float, long double);
#ifdef __cplusplus
}
#endif

#define MSVC_MODE_LONG_DOUBLE_1(name) \
  static inline long double name##l(long double x) { return name((double)x); }
#define MSVC_MODE_LONG_DOUBLE_2(name)                               \
  static inline long double name##l(long double x, long double y) { \
    return name((double)x, (double)y);                              \
  }
MSVC_MODE_LONG_DOUBLE_1(acos)
MSVC_MODE_LONG_DOUBLE_1(acosh)
MSVC_MODE_LONG_DOUBLE_1(asin)
MSVC_MODE_LONG_DOUBLE_1(asinh)
MSVC_MODE_LONG_DOUBLE_1(atan)
MSVC_MODE_LONG_DOUBLE_1(atanh)
MSVC_MODE_LONG_DOUBLE_1(cbrt)
MSVC_MODE_LONG_DOUBLE_1(ceil)
MSVC_MODE_LONG_DOUBLE_1(cos)
MSVC_MODE_LONG_DOUBLE_1(cosh)
MSVC_MODE_LONG_DOUBLE_1(erf)
MSVC_MODE_LONG_DOUBLE_1(erfc)
MSVC_MODE_LONG_DOUBLE_1(exp)
MSVC_MODE_LONG_DOUBLE_1(exp2)
MSVC_MODE_LONG_DOUBLE_1(expm1)
MSVC_MODE_LONG_DOUBLE_1(fabs)
MSVC_MODE_LONG_DOUBLE_1(floor)
MSVC_MODE_LONG_DOUBLE_1(lgamma)
MSVC_MODE_LONG_DOUBLE_1(log)
MSVC_MODE_LONG_DOUBLE_1(log10)
MSVC_MODE_LONG_DOUBLE_1(log1p)
MSVC_MODE_LONG_DOUBLE_1(log2)
MSVC_MODE_LONG_DOUBLE_1(logb)
MSVC_MODE_LONG_DOUBLE_1(nearbyint)
MSVC_MODE_LONG_DOUBLE_1(rint)
MSVC_MODE_LONG_DOUBLE_1(round)
MSVC_MODE_LONG_DOUBLE_1(sin)
MSVC_MODE_LONG_DOUBLE_1(sinh)
MSVC_MODE_LONG_DOUBLE_1(sqrt)
MSVC_MODE_LONG_DOUBLE_1(tan)
MSVC_MODE_LONG_DOUBLE_1(tanh)
MSVC_MODE_LONG_DOUBLE_1(tgamma)
MSVC_MODE_LONG_DOUBLE_1(trunc)
MSVC_MODE_LONG_DOUBLE_2(atan2)
MSVC_MODE_LONG_DOUBLE_2(copysign)
MSVC_MODE_LONG_DOUBLE_2(fdim)
MSVC_MODE_LONG_DOUBLE_2(fmax)
MSVC_MODE_LONG_DOUBLE_2(fmin)
MSVC_MODE_LONG_DOUBLE_2(fmod)
MSVC_MODE_LONG_DOUBLE_2(hypot)
MSVC_MODE_LONG_DOUBLE_2(nextafter)
MSVC_MODE_LONG_DOUBLE_2(nexttoward)
MSVC_MODE_LONG_DOUBLE_2(pow)
MSVC_MODE_LONG_DOUBLE_2(remainder)
#undef MSVC_MODE_LONG_DOUBLE_1
#undef MSVC_MODE_LONG_DOUBLE_2
static inline long double fmal(long double x, long double y, long double z) {
  return fma((double)x, (double)y, (double)z);
}
static inline long double frexpl(long double x, int* exponent) {
  return frexp((double)x, exponent);
}
static inline int ilogbl(long double x) { return ilogb((double)x); }
static inline long double ldexpl(long double x, int exponent) { return ldexp((double)x, exponent); }
static inline long long llrintl(long double x) { return llrint((double)x); }
static inline long long llroundl(long double x) { return llround((double)x); }
static inline long lrintl(long double x) { return lrint((double)x); }
static inline long lroundl(long double x) { return lround((double)x); }
static inline long double modfl(long double x, long double* whole) {
  double whole_part;
  double fraction = modf((double)x, &whole_part);
  *whole = whole_part;
  return fraction;
}
static inline long double nanl(const char* tag) { return nan(tag); }
static inline long double remquol(long double x, long double y, int* quotient) {
  return remquo((double)x, (double)y, quotient);
}
static inline long double scalblnl(long double x, long exponent) {
  return scalbln((double)x, exponent);
}
static inline long double scalbnl(long double x, int exponent) {
  return scalbn((double)x, exponent);
}

#ifdef __cplusplus
#undef fpclassify
#undef signbit
#undef isinf
#undef isnan
#undef isnormal
#undef isfinite
extern "C++" {
inline int fpclassify(float x) {
  return __builtin_fpclassify(FP_NAN, FP_INFINITE, FP_NORMAL, FP_SUBNORMAL, FP_ZERO, x);
}
inline int fpclassify(double x) {
  return __builtin_fpclassify(FP_NAN, FP_INFINITE, FP_NORMAL, FP_SUBNORMAL, FP_ZERO, x);
}
inline int fpclassify(long double x) { return fpclassify((double)x); }
inline bool signbit(float x) { return __builtin_signbit(x); }
inline bool signbit(double x) { return __builtin_signbit(x); }
inline bool signbit(long double x) { return __builtin_signbit((double)x); }
// Templates, as in the Universal CRT, so that <cmath>'s exact overloads win.
template <class T>
bool isinf(T x) {
  return fpclassify(x) == FP_INFINITE;
}
template <class T>
bool isnan(T x) {
  return fpclassify(x) == FP_NAN;
}
template <class T>
bool isnormal(T x) {
  return fpclassify(x) == FP_NORMAL;
}
template <class T>
bool isfinite(T x) {
  int kind = fpclassify(x);
  return kind != FP_INFINITE && kind != FP_NAN;
}
}
#endif
