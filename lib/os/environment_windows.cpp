#include <windows.h>

#include "lib/os/environment.hpp"
#include "lib/os/wide_windows.hpp"

namespace lib::os {

std::optional<std::string> environment_variable(const char* name) {
    // The process's own block, in UTF-16: the C run time's copy is in the ANSI code page and misses changes
    // made after the start.
    const std::wstring wide_name = lib::text::to_wide(name);
    std::wstring value(64, L'\0');
    for (;;) {
        SetLastError(ERROR_SUCCESS);
        const DWORD length = GetEnvironmentVariableW(wide_name.c_str(), value.data(), static_cast<DWORD>(value.size()));
        if (length == 0) {
            if (GetLastError() == ERROR_ENVVAR_NOT_FOUND) return std::nullopt;
            return std::string();
        }
        if (length < value.size()) {
            value.resize(length);
            return lib::text::utf16_to_utf8_strict(lib::text::as_utf16(value));
        }
        value.resize(length);
    }
}

}  // namespace lib::os
