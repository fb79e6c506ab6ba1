// Export macro of the host SDK layer (libFMWrapper).
//
// The whole project builds with hidden visibility, so every class and function
// that the plug-in and the emulated host call across the shared library is
// marked FMX_API. Inside the library it exports the symbol; outside it names
// the exported symbol (and, on Windows, imports it from the DLL).
#pragma once

#if defined(_WIN32)
#  if defined(FMWRAPPER_BUILDING)
#    define FMX_API __declspec(dllexport)
#  else
#    define FMX_API __declspec(dllimport)
#  endif
#else
#  define FMX_API __attribute__((visibility("default")))
#endif
