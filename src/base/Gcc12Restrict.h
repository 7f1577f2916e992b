#pragma once

// GCC 12 at -O3 warns of overlapping copies (-Wrestrict) inside std::string's inlined replace
// when a short literal goes in front of a string or is assigned to one ("/" + s, s = "0"). The
// copies never overlap: it is a false positive of GCC 12 (its bug 105329). These two wrap the
// lines where the Release build meets it, so that the warning stays on everywhere else.
#if defined(__GNUC__) && !defined(__clang__)
#define DOVREX_GCC12_RESTRICT_OFF \
    _Pragma("GCC diagnostic push") _Pragma("GCC diagnostic ignored \"-Wrestrict\"")
#define DOVREX_GCC12_RESTRICT_ON _Pragma("GCC diagnostic pop")
#else
#define DOVREX_GCC12_RESTRICT_OFF
#define DOVREX_GCC12_RESTRICT_ON
#endif
