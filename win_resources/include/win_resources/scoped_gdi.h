// Owners of user-interface and GDI objects.
#ifndef WIN_RESOURCES_SCOPED_GDI_H_
#define WIN_RESOURCES_SCOPED_GDI_H_

#include <windows.h>

#include "win_resources/scoped_resource.h"

namespace win_resources {

struct IconTraits {
  static HICON Invalid() { return nullptr; }
  static void Close(HICON icon) { DestroyIcon(icon); }
};

using ScopedIcon = ScopedResource<IconTraits>;

}  // namespace win_resources

#endif  // WIN_RESOURCES_SCOPED_GDI_H_
