#include <dlfcn.h>

#include "lib/os/shared_library.hpp"

namespace lib {

Result<SharedLibrary> SharedLibrary::open(const char* name) {
    // Every symbol bound at once: a library that lacks one fails here, not in the middle of a call.
    void* handle = ::dlopen(name, RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        const char* reason = ::dlerror();
        return fail(std::string(reason ? reason : name));
    }
    return SharedLibrary(handle);
}

void* SharedLibrary::address(const char* symbol) const { return ::dlsym(handle_, symbol); }

}  // namespace lib
