/*
 * Resolves the application's per-user folders. Each call to roaming_dir or local_dir asks the
 * resolver, by default SHGetKnownFolderPath, for the roaming or local AppData folder and appends
 * the identifier converted to UTF-16. temp_dir comes straight from GetTempPathW. Nothing is
 * cached, so a test resolver or a moved known folder shows at the next call.
 */
#include "shell/win32/paths.hpp"

#include <windows.h>
// These build on windows.h.
#include <knownfolders.h>
#include <shlobj.h>

#include "lib/os/wide_windows.hpp"

namespace shell::win32 {

KnownFolderPaths::KnownFolderPaths(std::string identifier, Resolver resolver)
    : identifier_(std::move(identifier)), resolver_(std::move(resolver)) {}

std::optional<std::filesystem::path> KnownFolderPaths::system_known_folder(KnownFolder folder) {
    // Any folder other than RoamingAppData falls to LocalAppData.
    const KNOWNFOLDERID& id = folder == KnownFolder::RoamingAppData ? FOLDERID_RoamingAppData : FOLDERID_LocalAppData;
    wchar_t* path = nullptr;
    const HRESULT result = SHGetKnownFolderPath(id, 0, nullptr, &path);
    std::optional<std::filesystem::path> found;
    if (SUCCEEDED(result) && path != nullptr) found = std::filesystem::path(path);
    // The buffer is the caller's to free, also when the call fails.
    CoTaskMemFree(path);
    return found;
}

lib::Result<std::filesystem::path> KnownFolderPaths::under(KnownFolder folder) const {
    auto base = resolver_(folder);
    if (!base) return lib::fail("unknown path");
    return *base / lib::text::to_wide(identifier_);
}

lib::Result<std::filesystem::path> KnownFolderPaths::roaming_dir() const { return under(KnownFolder::RoamingAppData); }

lib::Result<std::filesystem::path> KnownFolderPaths::local_dir() const { return under(KnownFolder::LocalAppData); }

lib::Result<std::filesystem::path> KnownFolderPaths::temp_dir() const {
    wchar_t buffer[MAX_PATH + 1];
    const DWORD length = GetTempPathW(MAX_PATH + 1, buffer);
    // GetTempPathW returns the size it needs when the buffer is too small, so a length above
    // MAX_PATH is a failure, not a truncated path; the length excludes the terminating null.
    if (length == 0 || length > MAX_PATH) return lib::fail("unknown path");
    return std::filesystem::path(std::wstring(buffer, length));
}

}  // namespace shell::win32
