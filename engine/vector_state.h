// Leftover upper halves of the AVX registers make every SSE instruction that
// follows pay a transition penalty on many x86 processors. Qt's start-up can
// leave them dirty, and a new thread inherits its creator's registers, so a
// thread that runs the orbit loop cleans them first; otherwise the loop runs
// several times slower.
#pragma once

#if defined(__x86_64__) || defined(__i386__)
inline void cleanVectorState() {
    static const bool hasAvx = __builtin_cpu_supports("avx");
    // The instruction keeps every register's lower 128 bits, all that code
    // built for the baseline uses, so the compiler need not know of it; the
    // assembler takes it whatever the compiler was told of the processor.
    if (hasAvx) asm volatile("vzeroupper");
}
#else
inline void cleanVectorState() {}
#endif
