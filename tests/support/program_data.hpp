#pragma once

#include <filesystem>
#include <string>

#include "tests/support/scoped_env.hpp"

namespace fake {

// Points ProgramData at a temporary folder for as long as it lives, so the kiosk file and the machine-wide
// server file are the test's own; the old value comes back at the end.
class ProgramData {
public:
    ProgramData();
    ~ProgramData();
    ProgramData(const ProgramData&) = delete;
    ProgramData& operator=(const ProgramData&) = delete;

    const std::filesystem::path& root() const { return root_; }
    std::filesystem::path kiosk_file() const { return root_ / "Pelorant" / "quiosco.txt"; }
    void write_kiosk_file(const std::string& text) const;
    // Writes a record that the password verifies.
    void lock_with(const std::string& password) const;
    void remove_kiosk_file() const;

    // ProgramData names another folder, or is unset, until the end; the temporary folder is still removed.
    void point_at(const std::filesystem::path& folder) const { env_.set(folder.string()); }
    void unset() const { env_.set(std::nullopt); }

private:
    std::filesystem::path root_;
    ScopedEnv env_;
};

}  // namespace fake
