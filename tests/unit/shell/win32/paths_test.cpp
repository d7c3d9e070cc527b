/*
 * Checks KnownFolderPaths, which appends an application identifier to the user's roaming and local
 * folders and also gives the temporary folder. An optional second constructor argument replaces
 * the system's folder lookup, which lets the tests make a folder unknown or supply one with
 * non-ASCII characters.
 */
#include "shell/win32/paths.hpp"

#include <gtest/gtest.h>
#include <windows.h>

namespace {

std::filesystem::path environment_folder(const wchar_t* name) {
    wchar_t buffer[MAX_PATH];
    const DWORD length = GetEnvironmentVariableW(name, buffer, MAX_PATH);
    // GetEnvironmentVariableW returns the length without the terminator when the value fits, and
    // the size it needs when it does not, so only 0 < length < MAX_PATH is a usable value.
    return length > 0 && length < MAX_PATH ? std::filesystem::path(std::wstring(buffer, length)) : "";
}

TEST(KnownFolderPaths, AreTheUsersRoamingAndLocalFoldersWithTheIdentifier) {
    const shell::win32::KnownFolderPaths paths("es.pelorant.desktop");
    // Windows names the same two folders in APPDATA and LOCALAPPDATA.
    const auto roaming = environment_folder(L"APPDATA");
    const auto local = environment_folder(L"LOCALAPPDATA");
    ASSERT_FALSE(roaming.empty());
    ASSERT_FALSE(local.empty());
    EXPECT_EQ(paths.roaming_dir().value(), roaming / "es.pelorant.desktop");
    EXPECT_EQ(paths.local_dir().value(), local / "es.pelorant.desktop");
    EXPECT_NE(paths.roaming_dir().value(), paths.local_dir().value());
    // Appending an empty name adds a trailing separator, the form temp_dir is expected to have.
    EXPECT_EQ(paths.temp_dir().value(), std::filesystem::temp_directory_path() / "");
}

TEST(KnownFolderPaths, AFolderTheSystemCannotNameIsAnUnknownPath) {
    const shell::win32::KnownFolderPaths paths("es.pelorant.desktop",
                                               [](shell::win32::KnownFolder) { return std::nullopt; });
    ASSERT_FALSE(paths.roaming_dir());
    EXPECT_EQ(paths.roaming_dir().error(), "unknown path");
    ASSERT_FALSE(paths.local_dir());
    EXPECT_EQ(paths.local_dir().error(), "unknown path");
}

TEST(KnownFolderPaths, NonAsciiIdentifiersAndFoldersStayTheSameCharacters) {
    // The identifier is UTF-8, so its last two bytes must become the single wide character U+00F1
    // in the joined path.
    const shell::win32::KnownFolderPaths paths("es.pelorant.ni\xC3\xB1o", [](shell::win32::KnownFolder) {
        return std::optional<std::filesystem::path>(L"C:\\Users\\Mu\u00F1oz\\AppData\\Roaming");
    });
    EXPECT_EQ(paths.roaming_dir().value().wstring(), L"C:\\Users\\Mu\u00F1oz\\AppData\\Roaming\\es.pelorant.ni\u00F1o");
}

}  // namespace
