/*
 * Holds a read handle on the file, shared for reading and writing but not for deletion, until
 * destruction; a failed open leaves INVALID_HANDLE_VALUE, so active is false and nothing is
 * closed.
 */
#include <windows.h>

#include "tests/support/write_failure.hpp"

namespace fake {

struct WriteFailure::State {
    HANDLE file;
};

WriteFailure::WriteFailure(const std::filesystem::path& file)
    : state_(std::make_unique<State>(State{CreateFileW(file.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                                       nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr)})) {}

WriteFailure::~WriteFailure() {
    if (active()) CloseHandle(state_->file);
}

bool WriteFailure::active() const { return state_->file != INVALID_HANDLE_VALUE; }

}  // namespace fake
