// Stands in for Windows Installer, or for an installer, in the hand-off tests: writes the command line it was
// started with, as UTF-8, into a file beside itself named after it with ".args" added, and ends.
#include <windows.h>

#include <filesystem>

#include "lib/os/file.hpp"
#include "lib/os/wide_windows.hpp"

int main() {
    wchar_t buffer[MAX_PATH];
    const DWORD length = GetModuleFileNameW(nullptr, buffer, MAX_PATH);
    if (length == 0 || length == MAX_PATH) return 2;
    std::filesystem::path record(std::wstring(buffer, length));
    record += L".args";
    return lib::fs::write_file_atomic(record, lib::text::from_wide(GetCommandLineW())) ? 0 : 3;
}
