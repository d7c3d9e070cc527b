/*
 * Reads and keeps the variable's current value, applies the new one, and puts the kept value back
 * through the per-platform setter on destruction.
 */
#include "tests/support/scoped_env.hpp"

#include "lib/os/environment.hpp"

namespace fake {

// name_ is declared before saved_, so it is moved in first and saved_ reads the variable under the
// finished name.
ScopedEnv::ScopedEnv(std::string name, const std::optional<std::string>& value)
    : name_(std::move(name)), saved_(lib::os::environment_variable(name_.c_str())) {
    set(value);
}

ScopedEnv::~ScopedEnv() { set(saved_); }

void ScopedEnv::set(const std::optional<std::string>& value) const { set_environment_variable(name_, value); }

}  // namespace fake
