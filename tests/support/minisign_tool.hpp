#pragma once

#include <filesystem>
#include <string>
#include <string_view>

// Signatures made by Debian's minisign tool, so that the tests check real files rather than our own idea of them.
// The Windows tests, which cannot run it, get the signatures it made at build time (minisign_tool_windows.cpp).
namespace minisign_tool {

struct KeyPair {
    std::filesystem::path public_key;
    std::filesystem::path secret_key;
};

// The key pair that tests/fixtures holds; the test build carries its public half.
KeyPair fixture_key();

// A new key pair without a password in `folder`.
KeyPair generate(const std::filesystem::path& folder);

// The text of a signature file for `data`, made with the secret key; `legacy` signs the bytes themselves
// instead of their digest.
std::string sign(const KeyPair& key, std::string_view data, std::string_view trusted_comment, bool legacy = false);

std::string read(const std::filesystem::path& file);
std::string base64(std::string_view bytes);

}  // namespace minisign_tool
