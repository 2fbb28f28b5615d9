#pragma once
// Included once by each program's and test program's main file. Under the leak checker, the window system's,
// GL driver's and sound library's own blocks that they keep to the end of the process are
// theirs to free, not the program's: the check looks at the rest.
extern "C" const char* __lsan_default_suppressions()
{
    return "leak:libdbus\n"
           "leak:libX11\n"
           "leak:libxcb\n"
           "leak:libSDL2\n"
           "leak:libGLX\n"
           "leak:libGL.so\n"
           "leak:libEGL\n"
           "leak:libdrm\n"
           "leak:_dri.so\n"
           "leak:libLLVM\n"
           "leak:libfontconfig\n"
           "leak:libopenal\n"
           "leak:libglapi\n"
           "leak:libgallium\n";
}

// gcc names the address sanitizer with a macro, clang with a feature test.
#if defined(__SANITIZE_ADDRESS__)
#define VAREK_LEAKS_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define VAREK_LEAKS_ASAN 1
#endif
#endif

#if defined(VAREK_LEAKS_ASAN)
#include <cstring>
#include <dlfcn.h>

// The leak checker's record of thread-local blocks that libraries opened at run time
// (the GL driver) get from the C library guesses their bounds from what lies before
// them; where memory happened to lie just so, its walk at exit read a wild range
// and crashed. Those blocks are still ordinary heap blocks the C library points
// at, so nothing goes unchecked without the record.
extern "C" const char* __asan_default_options()
{
    return "intercept_tls_get_addr=0";
}

// The GL driver is unloaded when the last context goes (the off-screen video driver's at the
// program's exit); its leaks are then reported from an unknown module that no entry above can
// name. Its modules are opened for good as they are opened, so that they stay loaded until exit
// and the list matches them. (Opening them up front in every test process cost more than most
// tests take.)
namespace varek_leaks {

inline bool IsGraphicsDriver(const char* file)
{
    if (!file)
        return false;
    const char* base = std::strrchr(file, '/');
    base = base ? base + 1 : file;
    return std::strncmp(base, "libGLX_mesa", 11) == 0 || std::strncmp(base, "libEGL_mesa", 11) == 0 ||
           std::strstr(base, "_dri.so") != nullptr;
}

} // namespace varek_leaks

extern "C" void* dlopen(const char* file, int flags)
{
    using Open = void* (*)(const char*, int);
    // The sanitizer's own wrapper where there is one, so that it still sees every load.
    static const Open next = [] {
        void* wrapper = dlsym(RTLD_DEFAULT, "__interceptor_dlopen");
        return reinterpret_cast<Open>(wrapper ? wrapper : dlsym(RTLD_NEXT, "dlopen"));
    }();
    if (varek_leaks::IsGraphicsDriver(file))
        flags |= RTLD_NODELETE;
    return next(file, flags);
}
#endif
