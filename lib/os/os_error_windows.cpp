/*
 * Windows error texts from FormatMessageW. The message is taken from a given module's table first
 * and from the system otherwise, then trimmed of trailing breaks and spaces, converted to UTF-8
 * and followed by the code.
 */
#include "lib/os/os_error_windows.hpp"

#include <windows.h>

#include "lib/os/os_error.hpp"
#include "lib/os/wide_windows.hpp"

namespace lib::os {

std::string error_text(int code) { return error_text_of(nullptr, static_cast<unsigned long>(code)); }

std::string error_text_of(void* module, unsigned long code) {
    // With a module, FROM_HMODULE together with FROM_SYSTEM makes FormatMessageW look in the
    // module first, then in the system.
    const DWORD source = module != nullptr ? FORMAT_MESSAGE_FROM_HMODULE : 0;
    wchar_t* buffer = nullptr;
    const DWORD length = FormatMessageW(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | source | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, module,
        static_cast<DWORD>(code), 0, reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
    std::wstring message = length > 0 ? std::wstring(buffer, length) : std::wstring();
    if (buffer != nullptr) LocalFree(buffer);
    // The system's messages end in a line break.
    while (!message.empty() && (message.back() == L'\n' || message.back() == L'\r' || message.back() == L' ')) {
        message.pop_back();
    }
    // A code with no message, or only blanks, still gets a text naming it, such as "Unknown error
    // 5 (os error 5)".
    std::string text = message.empty() ? "Unknown error " + std::to_string(code) : lib::text::from_wide(message);
    return text + " (os error " + std::to_string(code) + ")";
}

}  // namespace lib::os
