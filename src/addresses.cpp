/*
 * Works out which server addresses the client should try, and in what order. server_candidates
 * gathers the command-line address, the two server files and the built-in defaults.
 * normalize_address brings each to one form, so that dedup_addresses can drop repeats by exact
 * comparison.
 */
#include "src/addresses.hpp"

#include <algorithm>

#include "lib/os/environment.hpp"
#include "lib/os/file.hpp"
#include "lib/text/utf8.hpp"
#include "lib/text/whitespace.hpp"

namespace pelorant {
namespace {

constexpr std::string_view server_option = "--server=";

// ProgramData/Pelorant/servidor.txt, when ProgramData is set to valid text.
std::optional<std::filesystem::path> machine_server_file() {
    const auto program_data = lib::os::environment_variable("ProgramData");
    if (!program_data) return std::nullopt;
    return std::filesystem::path(*program_data) / "Pelorant" / server_file_name;
}

}  // namespace

std::string normalize_address(std::string_view text) {
    text = lib::text::trim(text);
    // Only slashes go here: white space that this uncovers stays.
    while (text.ends_with('/')) text.remove_suffix(1);
    if (text.empty()) return "http://";
    if (text.starts_with("http://") || text.starts_with("https://")) return std::string(text);
    return "http://" + std::string(text);
}

std::optional<std::string> read_server_file(const std::filesystem::path& path) {
    // One byte past the bound is enough to tell a file that is too large, however large it is.
    auto content = lib::fs::read_file(path, max_server_file_bytes + 1);
    // Oversize, invalid UTF-8 and blank content all give nothing, so a bad file just drops out of
    // the candidate list.
    if (!content || content->size() > max_server_file_bytes || !lib::text::is_valid_utf8(*content)) return std::nullopt;
    const auto text = lib::text::trim(*content);
    if (text.empty()) return std::nullopt;
    return normalize_address(text);
}

std::vector<std::string> server_candidates(const shell::App& app) {
    std::vector<std::string> list;
    const auto args = app.args();
    const auto option =
        std::find_if(args.begin(), args.end(), [](const std::string& arg) { return arg.starts_with(server_option); });
    if (option != args.end()) list.push_back(normalize_address(std::string_view(*option).substr(server_option.size())));

    if (auto machine_file = machine_server_file()) {
        if (auto address = read_server_file(*machine_file)) list.push_back(std::move(*address));
    }
    if (auto roaming = app.paths().roaming_dir()) {
        if (auto address = read_server_file(*roaming / server_file_name)) list.push_back(std::move(*address));
    }

    const std::string host(default_server_host);
    for (const char* suffix : {"", ".local", ":8080", ".local:8080"}) list.push_back("http://" + host + suffix);
    dedup_addresses(list);
    return list;
}

void dedup_addresses(std::vector<std::string>& list) {
    std::vector<std::string> kept;
    kept.reserve(list.size());
    // A linear search per entry suits a handful of addresses. Moved-from entries are discarded
    // when kept replaces the list.
    for (auto& address : list) {
        if (std::find(kept.begin(), kept.end(), address) == kept.end()) kept.push_back(std::move(address));
    }
    list = std::move(kept);
}

}  // namespace pelorant
