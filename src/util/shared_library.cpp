/*
 * Thin wrappers over dlopen and dlsym that let a caller bind several symbols in a row and test
 * `missing` once at the end.
 */
#include "util/shared_library.hpp"

#include <dlfcn.h>

namespace zem {

Result<void*> openSharedLibrary(const char* file, int mode) {
    void* handle = dlopen(file, mode);
    if (handle != nullptr) return handle;
    // Reading dlerror also clears it, so one call is kept.
    const char* why = dlerror();
    return fail(why != nullptr ? why : "it could not be loaded");
}

void* findSymbol(void* library, const char* name, std::string& missing) {
    void* symbol = dlsym(library, name);
    if (symbol == nullptr && missing.empty()) missing = name;
    return symbol;
}

}  // namespace zem
