// Linked into every program and test of the sanitizer build (never into a release build). Mesa
// unloads its software driver when the X display closes, before LeakSanitizer looks at the heap: the driver's
// long-lived records then lose the globals that held them and show as leaks of an unmapped address. Opening
// the driver once more with RTLD_NODELETE keeps it mapped to the end, so those records stay reachable and
// anything the driver really leaks is reported under its own name.
#include <dlfcn.h>

namespace {
const bool driverKept = [] {
    const char* const paths[] = {"/usr/lib/x86_64-linux-gnu/dri/swrast_dri.so", "/usr/lib/dri/swrast_dri.so"};
    for (const char* path : paths)
        if (dlopen(path, RTLD_LAZY | RTLD_NODELETE))
            return true;
    return false;
}();
} // namespace
