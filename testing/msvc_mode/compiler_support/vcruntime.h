// The part of Visual C++'s vcruntime.h that Microsoft's STL reads: packing,
// calling conventions, the language level and the import markers of the C++
// runtime DLL. Neither Wine nor mingw-w64 ships this header.
#pragma once

#define _CRT_PACKING 8

#ifndef _HAS_EXCEPTIONS
#define _HAS_EXCEPTIONS 1
#endif

#define __CLRCALL_OR_CDECL __cdecl
#define __CLRCALL_PURE_OR_CDECL __cdecl
#define __CLR_OR_THIS_CALL
#define __CRTDECL __CLRCALL_PURE_OR_CDECL

// The STL keys every feature to these, derived from /std: as MSVC does.
#define _HAS_CXX17 (_MSVC_LANG > 201402L)
#define _HAS_CXX20 (_HAS_CXX17 && _MSVC_LANG > 201703L)
#define _HAS_CXX23 (_HAS_CXX20 && _MSVC_LANG > 202002L)
#define _HAS_CXX26 (_HAS_CXX23 && _MSVC_LANG > 202302L)

#define _HAS_NODISCARD 1
#define _NODISCARD [[nodiscard]]

// Under /MD (_DLL) the C++ runtime's data and functions come from its DLL.
#ifdef _DLL
#define _CRTIMP2 __declspec(dllimport)
#define _MRTIMP2 __declspec(dllimport)
#define _VCRTIMP __declspec(dllimport)
#define _CRT_SATELLITE_1 __declspec(dllimport)
#define _CRT_SATELLITE_2 __declspec(dllimport)
#define _CRT_SATELLITE_CODECVT_IDS __declspec(dllimport)
#else
#define _CRTIMP2
#define _MRTIMP2
#define _VCRTIMP
#define _CRT_SATELLITE_1
#define _CRT_SATELLITE_2
#define _CRT_SATELLITE_CODECVT_IDS
#endif
#define _CRT_SATELLITE_CODECVT_IDS_NOIMPORT

#define _PGLOBAL
#define _CRT_GUARDOVERFLOW
#define _CRT_DEPRECATE_TEXT(text) __declspec(deprecated(text))
#define _CRT_INSECURE_DEPRECATE(replacement) \
  _CRT_DEPRECATE_TEXT("This function may be unsafe; " #replacement " is the safe one.")

#ifndef _SIZE_T_DEFINED
#define _SIZE_T_DEFINED
typedef unsigned __int64 size_t;
#endif
#ifndef _PTRDIFF_T_DEFINED
#define _PTRDIFF_T_DEFINED
typedef __int64 ptrdiff_t;
#endif
#ifndef _INTPTR_T_DEFINED
#define _INTPTR_T_DEFINED
typedef __int64 intptr_t;
#endif
#ifndef _UINTPTR_T_DEFINED
#define _UINTPTR_T_DEFINED
typedef unsigned __int64 uintptr_t;
#endif

#ifndef NULL
#define NULL 0
#endif
