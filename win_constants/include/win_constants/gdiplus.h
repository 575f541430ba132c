// <gdiplus.h> for any Windows SDK. Include this instead of it.
//
// The GDI+ headers of Windows SDKs up to at least 10.0.19041 call min and max
// unqualified inside namespace Gdiplus (GdiplusTypes.h), expecting the macros
// of <windows.h>; under NOMINMAX, which every target of ours sets, those
// macros are gone and the SDK's header does not compile (C3861). The standard
// library's functions, made visible in that namespace first, take their
// place. Header sets whose GDI+ headers do not use them are unaffected.
#ifndef WIN_CONSTANTS_GDIPLUS_H_
#define WIN_CONSTANTS_GDIPLUS_H_

#include <windows.h>
#include <objidl.h>

#include <algorithm>

namespace Gdiplus {
using std::max;
using std::min;
}  // namespace Gdiplus

#include <gdiplus.h>

#endif  // WIN_CONSTANTS_GDIPLUS_H_
