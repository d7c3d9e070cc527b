#pragma once

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace pelorant {

// Far above any real password. Hashing costs in proportion to the length, so a longer password is refused
// without being hashed.
inline constexpr std::size_t max_kiosk_password_bytes = 1024;

// A record this client writes is under 200 bytes; the kiosk file is read no further than this.
inline constexpr std::size_t max_kiosk_file_bytes = 4096;

// ProgramData/Pelorant/quiosco.txt; nothing when ProgramData is unset, which leaves the kiosk lock off.
std::optional<std::filesystem::path> kiosk_file_path();

// The salted, iterated SHA-256 of the password as 64 lowercase hexadecimal digits.
std::string hash_kiosk_password(std::string_view salt, std::string_view password);

// The trimmed kiosk record when the file's content is UTF-8 and holds a "$"; else nothing.
std::optional<std::string> parse_kiosk_record(std::string_view content);

// The record of the kiosk file when it is a regular file that can be read and parses; else nothing. A file
// larger than `max_kiosk_file_bytes` whose first bytes are UTF-8 and hold a "$" gives a record that no password
// matches; any other larger file is no record.
std::optional<std::string> read_kiosk_record();

// True when the password hashes, with the record's salt, to exactly the record's hash. A password longer than
// `max_kiosk_password_bytes` never matches.
bool verify_kiosk_password(std::string_view record, std::string_view password);

// Handles "--fijar-clave=" and "--quitar-clave" when ProgramData is set: the exit code when one of them was
// handled, else nothing and start-up goes on. `args` holds the program path first. A password that is too long
// is refused like an empty one; the exit code is the options' only report.
std::optional<int> handle_kiosk_options(const std::vector<std::string>& args);

}  // namespace pelorant
