#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace fake {

// Points ProgramData at a temporary folder for as long as it lives, so the kiosk file is the test's own;
// the old value comes back at the end.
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

private:
    std::filesystem::path root_;
    std::optional<std::string> saved_;
};

}  // namespace fake
