#include <stdlib.h>
#include <windows.h>

#include "lib/os/wide_windows.hpp"
#include "tests/support/scoped_env.hpp"

namespace fake {

void set_environment_variable(const std::string& name, const std::optional<std::string>& value) {
    // _wputenv_s changes the C run time's copies (std::getenv) and the process's own block alike, but an empty
    // value unsets the variable: an empty one is then set in the process's block alone.
    const std::wstring wide_name = lib::text::to_wide(name);
    _wputenv_s(wide_name.c_str(), value ? lib::text::to_wide(*value).c_str() : L"");
    if (value && value->empty()) SetEnvironmentVariableW(wide_name.c_str(), L"");
}

}  // namespace fake
