#pragma once
// Marks a global that the compiler lays out in the program's data, so that no code
// runs and no page is written for it before its first use: start-up of the short
// tool runs is mostly page faults. With gcc the mark is `constinit` and a global that
// cannot be built so fails to compile. clang 14 cannot build libstdc++ 12's strings
// at compile time (it rejects the write to the union member their constructor makes);
// its builds (the sanitizers') build such globals at start, as before.
#if defined(__clang__)
#define VAREK_CONSTINIT
#else
#define VAREK_CONSTINIT constinit
#endif
