#pragma once

#include <optional>
#include <string>

namespace fake {

// Sets or unsets an environment variable for as long as it lives; the old value comes back at the end.
class ScopedEnv {
public:
    ScopedEnv(std::string name, const std::optional<std::string>& value);
    ~ScopedEnv();
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

    // Another value (nothing unsets it) until the end; the end still brings back the value from before.
    void set(const std::optional<std::string>& value) const;

private:
    std::string name_;
    std::optional<std::string> saved_;
};

// Sets the variable for the whole process, or unsets it with nothing; each platform has its own definition.
void set_environment_variable(const std::string& name, const std::optional<std::string>& value);

}  // namespace fake
