// Stands in for Windows Installer, or for an installer, in the hand-off tests, and for the client in the
// installer packages' tests: writes the command line it was started with, as UTF-8, into a file beside itself
// named after it with ".args" added, and ends. An argument --hold=MS keeps it running that long after that, as a
// client that is still ending.
#include <windows.h>

#include <charconv>
#include <filesystem>
#include <string>

#include "lib/os/file.hpp"
#include "lib/os/wide_windows.hpp"
#include "lib/os/windows_command_line.hpp"

int main() {
    wchar_t buffer[MAX_PATH];
    const DWORD length = GetModuleFileNameW(nullptr, buffer, MAX_PATH);
    if (length == 0 || length == MAX_PATH) return 2;
    std::filesystem::path record(std::wstring(buffer, length));
    record += L".args";
    const std::string command_line = lib::text::from_wide(GetCommandLineW());
    if (!lib::fs::write_file_atomic(record, command_line)) return 3;
    for (const auto& argument : lib::windows::split_command_line(command_line)) {
        if (!argument.starts_with("--hold=")) continue;
        DWORD ms = 0;
        const auto [end, error] = std::from_chars(argument.data() + 7, argument.data() + argument.size(), ms);
        if (error == std::errc() && end == argument.data() + argument.size()) Sleep(ms);
    }
    return 0;
}
