// The Windows SDK's GDI+ headers (GdiplusTypes.h) call min and max
// unqualified in inline functions of namespace Gdiplus, so a source that
// defines NOMINMAX must put them in scope before <gdiplus.h>. Neither Wine's
// nor mingw-w64's GDI+ headers call them; this inline function, not a
// template, looks the names up where <gdiplus.h> is read, as those do.
#pragma once

#ifdef __cplusplus
namespace Gdiplus {
inline float MsvcModeSdkShapeSpan(float first, float second) {
  return max(first, second) - min(first, second);
}
}  // namespace Gdiplus
#endif

#include_next <gdiplus.h>
