#pragma once

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "shell/app.hpp"

namespace pelorant {

// The one local-network host name behind the built-in default addresses.
inline constexpr std::string_view default_server_host = "pelorant";
inline constexpr std::string_view server_file_name = "servidor.txt";
// A stored address is under 300 bytes; a server file is read no further than this.
inline constexpr std::size_t max_server_file_bytes = 4096;

// Brings typed or stored text to the form of a server address: "http://" or "https://" and no trailing "/".
std::string normalize_address(std::string_view text);

// The address a server file holds; nothing for a missing, unreadable, non-UTF-8 or blank file, for one larger
// than `max_server_file_bytes`, and for anything but a regular file.
std::optional<std::string> read_server_file(const std::filesystem::path& path);

// The candidates of one search, in the order that decides the winner: "--server=", the machine-wide file,
// the per-user file, then the four defaults; no repeats.
std::vector<std::string> server_candidates(const shell::App& app);

// Drops every later copy of an address, comparing bytes exactly; the first stays where it is.
void dedup_addresses(std::vector<std::string>& list);

}  // namespace pelorant
