/*
 * Gives each ProgramData object a fresh temporary folder and points the ProgramData variable at it
 * through ScopedEnv, which sets the variable back later. The kiosk file methods work inside that
 * folder, and the destructor removes it, ignoring errors.
 */
#include "tests/support/program_data.hpp"

#include <unistd.h>

#include <atomic>
#include <fstream>

#include "src/kiosk.hpp"

namespace fake {

namespace {

std::filesystem::path make_root() {
    // The process id and a counter keep folders apart across test processes and objects.
    static std::atomic<int> counter{0};
    auto root = std::filesystem::temp_directory_path() /
                ("pelorant-programdata-" + std::to_string(::getpid()) + "-" + std::to_string(counter++));
    std::filesystem::create_directories(root);
    return root;
}

}  // namespace

// root_ is declared before env_, so it is built first and its path is ready for the variable.
ProgramData::ProgramData() : root_(make_root()), env_("ProgramData", root_.string()) {}

ProgramData::~ProgramData() {
    std::error_code ignored;
    std::filesystem::remove_all(root_, ignored);
}

void ProgramData::write_kiosk_file(const std::string& text) const {
    std::filesystem::create_directories(kiosk_file().parent_path());
    std::ofstream(kiosk_file(), std::ios::binary | std::ios::trunc) << text;
}

void ProgramData::lock_with(const std::string& password) const {
    // The record is the same prefix text given to the hash, a '$', then the hash.
    write_kiosk_file("5a17$" + pelorant::hash_kiosk_password("5a17", password));
}

void ProgramData::remove_kiosk_file() const {
    // A file that is already gone is not an error.
    std::error_code ignored;
    std::filesystem::remove(kiosk_file(), ignored);
}

}  // namespace fake
