/*
 * Windows definitions of the platform file calls, plus read_file. write_new_file creates the file
 * with CREATE_NEW and no sharing, writes it in chunks, flushes it and closes it, and sets
 * `created` once a file exists. replace_file moves one path over another with write-through, and
 * read_file opens a file for shared reading and reads it up to a byte limit. A Handle closes the
 * handle on every early return.
 */
#include <windows.h>

#include <algorithm>
#include <string>

#include "lib/os/file.hpp"
#include "lib/os/file_platform.hpp"
#include "lib/os/os_error.hpp"

namespace lib::fs {

namespace {

// Closes the handle when it goes out of scope.
struct Handle {
    HANDLE handle = INVALID_HANDLE_VALUE;
    ~Handle() {
        if (handle != INVALID_HANDLE_VALUE) CloseHandle(handle);
    }
    HANDLE release() {
        HANDLE out = handle;
        handle = INVALID_HANDLE_VALUE;
        return out;
    }
};

lib::Status fail_last_error() { return lib::fail(lib::os::error_text(static_cast<int>(GetLastError()))); }

lib::Status write_all(HANDLE file, std::string_view bytes) {
    while (!bytes.empty()) {
        // WriteFile takes a DWORD count, so each call asks for at most 2^30 bytes; a partial write
        // leaves the rest for the next round.
        const auto chunk = static_cast<DWORD>(std::min<std::size_t>(bytes.size(), 1u << 30));
        DWORD written = 0;
        if (!WriteFile(file, bytes.data(), chunk, &written, nullptr)) return fail_last_error();
        bytes.remove_prefix(written);
    }
    return {};
}

}  // namespace

namespace platform {

lib::Status write_new_file(const std::filesystem::path& path, std::string_view bytes, bool& created) {
    Handle file{CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr)};
    if (file.handle == INVALID_HANDLE_VALUE) return fail_last_error();
    // Set before any write, so the caller knows to remove a half-written file if a later step
    // fails.
    created = true;
    if (auto written = write_all(file.handle, bytes); !written) return written;
    if (!FlushFileBuffers(file.handle)) return fail_last_error();
    // Closing through release lets a failed close be reported, which the destructor would ignore.
    if (!CloseHandle(file.release())) return fail_last_error();
    return {};
}

lib::Status replace_file(const std::filesystem::path& from, const std::filesystem::path& to) {
    // MOVEFILE_WRITE_THROUGH makes the call return only after the move has reached the disk.
    if (!MoveFileExW(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
        return fail_last_error();
    }
    return {};
}

void remove_file(const std::filesystem::path& path) { DeleteFileW(path.c_str()); }

}  // namespace platform

lib::Result<std::string> read_file(const std::filesystem::path& path, std::size_t limit) {
    // Reading shuts nobody else out of the file.
    Handle file{CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                            OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr)};
    if (file.handle == INVALID_HANDLE_VALUE) return lib::fail(lib::os::error_text(static_cast<int>(GetLastError())));
    // A pipe or a device at the path is no file to read, and reading it could wait for ever.
    if (GetFileType(file.handle) != FILE_TYPE_DISK) return lib::fail(lib::os::error_text(ERROR_INVALID_FUNCTION));
    std::string content;
    char buffer[16384];
    while (content.size() < limit) {
        DWORD got = 0;
        // Never asks for more than remains below `limit`, so a longer file stops at exactly
        // `limit` bytes; a limit of 0 returns an empty string.
        const auto wanted = static_cast<DWORD>(std::min<std::size_t>(sizeof buffer, limit - content.size()));
        if (!ReadFile(file.handle, buffer, wanted, &got, nullptr)) {
            return lib::fail(lib::os::error_text(static_cast<int>(GetLastError())));
        }
        // A successful read of zero bytes is the end of the file.
        if (got == 0) break;
        content.append(buffer, got);
    }
    return content;
}

}  // namespace lib::fs
