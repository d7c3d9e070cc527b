// Run by the installers before they replace the client: the client that started the update ends right after
// starting the installer, and Windows refuses to overwrite a program file while its process still runs. Waits
// until the file named by the only argument can be opened for writing, or is gone, for 30 s at most.
// Ends with 0 when the file is free, 1 when it is still in use after that time, 2 for a wrong command line.
#include <windows.h>
// Builds on windows.h.
#include <shellapi.h>

namespace {

constexpr DWORD time_limit_ms = 30'000;
constexpr DWORD retry_ms = 100;

bool free_to_replace(const wchar_t* path) {
    const HANDLE file = CreateFileW(path, GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                    nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file != INVALID_HANDLE_VALUE) {
        CloseHandle(file);
        return true;
    }
    const DWORD error = GetLastError();
    return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND;
}

}  // namespace

int main() {
    int count = 0;
    wchar_t** arguments = CommandLineToArgvW(GetCommandLineW(), &count);
    if (arguments == nullptr || count != 2) return 2;
    const ULONGLONG start = GetTickCount64();
    bool free = free_to_replace(arguments[1]);
    while (!free && GetTickCount64() - start < time_limit_ms) {
        Sleep(retry_ms);
        free = free_to_replace(arguments[1]);
    }
    LocalFree(arguments);
    return free ? 0 : 1;
}
