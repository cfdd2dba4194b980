// The pause a spinning thread takes between two looks at a shared word, so
// that it leaves the core's other thread and the memory bus alone meanwhile.
#pragma once

inline void cpuRelax() {
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#elif defined(__aarch64__)
    asm volatile("yield");
#endif
}
