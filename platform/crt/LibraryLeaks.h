#pragma once
// Included once by each program's main file. Under the leak checker, the window system's,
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
