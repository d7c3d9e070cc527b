#include "src/kiosk.hpp"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <system_error>

#include "lib/crypto/crypto.hpp"
#include "lib/os/environment.hpp"
#include "lib/os/file.hpp"
#include "lib/os/process_id.hpp"
#include "lib/text/utf8.hpp"
#include "lib/text/whitespace.hpp"
#include "src/machine_folder.hpp"

namespace pelorant {

namespace {

constexpr std::string_view set_option = "--fijar-clave=";
constexpr std::string_view remove_option = "--quitar-clave";
constexpr int iterations = 100000;
// What a kiosk file too large to be a record, but whose first bytes hold a "$", reads as: a record whose hash
// part is empty, which keeps the lock on and matches no password, as a damaged record does.
constexpr std::string_view oversized_record = "$";

// UTF-8 but for a sequence that the bound may have cut at the very end.
bool is_utf8_cut_at_end(std::string_view bytes) {
    for (std::size_t cut = 0; cut <= 3 && cut <= bytes.size(); ++cut) {
        const auto kept = bytes.substr(0, bytes.size() - cut);
        if (!lib::text::is_valid_utf8(kept)) continue;
        if (cut == 0) return true;
        // The cut bytes must be the start of a longer sequence: a lead byte, then continuation bytes only.
        const auto tail = bytes.substr(kept.size());
        const auto lead = static_cast<unsigned char>(tail[0]);
        const std::size_t length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC2 ? 2 : 0;
        if (lead > 0xF4 || length <= tail.size()) continue;
        return std::all_of(tail.begin() + 1, tail.end(),
                           [](char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; });
    }
    return false;
}

template <class Unsigned>
std::string lower_hex(Unsigned value) {
    if (value == 0) return "0";
    std::string digits;
    for (; value != 0; value >>= 4) digits.insert(digits.begin(), "0123456789abcdef"[value & 0xF]);
    return digits;
}

// Nanoseconds since the Unix epoch, then the process id, both in hexadecimal without leading zeros.
std::string make_salt() {
    auto since_epoch =
        std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::system_clock::now().time_since_epoch())
            .count();
    auto clock = since_epoch < 0 ? std::uint64_t{0} : static_cast<std::uint64_t>(since_epoch);
    return lower_hex(clock) + lower_hex(lib::os::process_id());
}

int set_password(const std::filesystem::path& file, std::string_view password) {
    if (password.empty()) return 1;
    if (password.size() > max_kiosk_password_bytes) return 1;
    std::error_code error;
    std::filesystem::create_directories(file.parent_path(), error);
    if (error) return 1;
    // A record in a folder that users may change could be deleted by a pupil, and the lock with it.
    if (!secure_machine_folder(file.parent_path())) return 1;
    auto salt = make_salt();
    auto record = salt + "$" + hash_kiosk_password(salt, password);
    // Atomic, so that a failed write never leaves an empty file, which would switch the lock off.
    return lib::fs::write_file_atomic(file, record) ? 0 : 1;
}

int remove_password(const std::filesystem::path& file) {
    std::error_code error;
    if (std::filesystem::remove(file, error)) return 0;
    std::error_code missing;
    return std::filesystem::exists(file, missing) ? 1 : 0;
}

}  // namespace

std::optional<std::filesystem::path> kiosk_file_path() {
    // Read as UTF-16 on Windows: the C run time's copy is in the ANSI code page.
    const auto program_data = lib::os::environment_variable("ProgramData");
    if (!program_data) return std::nullopt;
    return std::filesystem::path(*program_data) / "Pelorant" / "quiosco.txt";
}

std::string hash_kiosk_password(std::string_view salt, std::string_view password) {
    auto digest = lib::crypto::sha256({salt, ":", password});
    for (int i = 0; i < iterations; ++i) digest = lib::crypto::sha256({lib::crypto::as_text(digest), salt, password});
    std::string hex;
    for (unsigned char byte : digest) {
        hex += "0123456789abcdef"[byte >> 4];
        hex += "0123456789abcdef"[byte & 0xF];
    }
    return hex;
}

std::optional<std::string> parse_kiosk_record(std::string_view content) {
    if (!lib::text::is_valid_utf8(content)) return std::nullopt;
    auto record = lib::text::trim(content);
    if (record.find('$') == std::string_view::npos) return std::nullopt;
    return std::string(record);
}

std::optional<std::string> read_kiosk_record() {
    auto path = kiosk_file_path();
    if (!path) return std::nullopt;
    // One byte past the bound is enough to tell a file that is too large, however large it is.
    auto content = lib::fs::read_file(*path, max_kiosk_file_bytes + 1);
    if (!content) return std::nullopt;
    if (content->size() <= max_kiosk_file_bytes) return parse_kiosk_record(*content);
    // Too large to be a record: one that may have been meant as one keeps the lock on, anything else is none.
    const std::string_view bounded = std::string_view(*content).substr(0, max_kiosk_file_bytes);
    if (bounded.find('$') == std::string_view::npos || !is_utf8_cut_at_end(bounded)) return std::nullopt;
    return std::string(oversized_record);
}

bool verify_kiosk_password(std::string_view record, std::string_view password) {
    if (password.size() > max_kiosk_password_bytes) return false;
    record = lib::text::trim(record);
    auto dollar = record.find('$');
    if (dollar == std::string_view::npos) return false;
    auto stored = record.substr(dollar + 1);
    // No hash matches an empty one (the oversized record): nothing to compute.
    if (stored.empty()) return false;
    auto computed = hash_kiosk_password(record.substr(0, dollar), password);
    return lib::crypto::equal_constant_time(computed, stored);
}

std::optional<int> handle_kiosk_options(const std::vector<std::string>& args) {
    auto file = kiosk_file_path();
    if (!file) return std::nullopt;
    auto set =
        std::find_if(args.begin(), args.end(), [](const std::string& arg) { return arg.starts_with(set_option); });
    if (set != args.end()) return set_password(*file, std::string_view(*set).substr(set_option.size()));
    if (std::find(args.begin(), args.end(), remove_option) != args.end()) return remove_password(*file);
    return std::nullopt;
}

}  // namespace pelorant
