/*
 * On Linux the path is ignored: State holds a FileSizeLimit built with 8 for the object's whole
 * life, and active asks that limit.
 */
#include "tests/support/write_failure.hpp"
#include "tests/unit/lib/os/file_size_limit.hpp"

namespace fake {

struct WriteFailure::State {
    FileSizeLimit limit{8};
};

WriteFailure::WriteFailure(const std::filesystem::path&) : state_(std::make_unique<State>()) {}

WriteFailure::~WriteFailure() = default;

bool WriteFailure::active() const { return state_->limit.active(); }

}  // namespace fake
