#pragma once

// Silences one warning of GCC for the code between VELMORA_GCC_IGNORE and VELMORA_GCC_RESTORE, for
// a known false positive of that compiler; a comment at each use says which. Other compilers, which
// do not know GCC's warnings, see nothing.
#if defined(__GNUC__) && !defined(__clang__)
#  define VELMORA_PRAGMA(text) _Pragma(#  text)
#  define VELMORA_GCC_IGNORE(warning) \
    VELMORA_PRAGMA(GCC diagnostic push) VELMORA_PRAGMA(GCC diagnostic ignored warning)
#  define VELMORA_GCC_RESTORE VELMORA_PRAGMA(GCC diagnostic pop)
#else
#  define VELMORA_GCC_IGNORE(warning)
#  define VELMORA_GCC_RESTORE
#endif
