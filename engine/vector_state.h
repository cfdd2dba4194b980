// Leftover upper halves of the AVX registers make every SSE instruction that
// follows pay a transition penalty on many x86 processors. Qt's start-up can
// leave them dirty, and a new thread inherits its creator's registers, so a
// thread that runs the orbit loop cleans them first; otherwise the loop runs
// several times slower.
#pragma once

#if defined(__x86_64__) || defined(__i386__)
__attribute__((target("avx"))) inline void zeroUpperVectorHalves() { __builtin_ia32_vzeroupper(); }

inline void cleanVectorState() {
    static const bool hasAvx = __builtin_cpu_supports("avx");
    if (hasAvx) zeroUpperVectorHalves();
}
#else
inline void cleanVectorState() {}
#endif
