#pragma once

#include <string>

#include "lib/result.hpp"

namespace lib {

// A system library opened by the program when it first needs it, rather than by the loader at every start:
// for libraries that bring many others with them and serve only some of the program's work. It stays open
// for the life of the process.
class SharedLibrary {
public:
    // By its file name as the loader would search it (the library's soname, say "libcurl.so.4").
    static Result<SharedLibrary> open(const char* name);

    // Sets `slot` to the library's function `symbol`; false when the library has none of that name.
    template <class F>
    bool bind(F*& slot, const char* symbol) const {
        slot = reinterpret_cast<F*>(address(symbol));
        return slot != nullptr;
    }

private:
    explicit SharedLibrary(void* handle) : handle_(handle) {}
    void* address(const char* symbol) const;

    void* handle_;
};

}  // namespace lib
