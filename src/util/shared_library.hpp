#pragma once
// Shared libraries opened when a feature first needs them rather than linked, so a run
// that does not use the feature never loads them.

#include <string>

#include "util/error.hpp"

namespace zem {

// Opens the shared library `file` with `mode` (dlopen's); the error is the loader's reason.
Result<void*> openSharedLibrary(const char* file, int mode);

// Looks `name` up in `library` into `slot`; the first name not found is kept in `missing`.
void* findSymbol(void* library, const char* name, std::string& missing);

template <class Function>
void bindSymbol(void* library, const char* name, Function& slot, std::string& missing) {
    slot = reinterpret_cast<Function>(findSymbol(library, name, missing));
}

}  // namespace zem
