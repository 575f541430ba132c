// Windows SDK constants that mingw-w64's headers lack, defined once here from
// their documented values.
#ifndef WIN_CONSTANTS_SDK_CONSTANTS_H_
#define WIN_CONSTANTS_SDK_CONSTANTS_H_

#include <windows.h>

#endif  // WIN_CONSTANTS_SDK_CONSTANTS_H_
