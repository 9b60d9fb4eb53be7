// Which vector instructions the pixel loops may use: SSE2 wherever the
// compiler targets it, and AVX2 compiled into functions of their own
// (marked TILEMINT_AVX2), which run only where the processor says it has
// it (RunsAvx2, asked when the program runs). Each loop keeps a scalar twin
// that gives the same answers. The intrinsics' headers are the loops' own
// files' to include.
#pragma once

#if defined(__SSE2__)
#define TILEMINT_HAS_SSE2 1
#if defined(__GNUC__)
#define TILEMINT_HAS_AVX2 1
#define TILEMINT_AVX2 __attribute__((target("avx2")))
inline bool RunsAvx2() { return __builtin_cpu_supports("avx2"); }
#endif
#endif
