#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace shell {

// The files the shell serves at the local origin, looked up by path ("/index.html").
class StoredFiles {
public:
    virtual ~StoredFiles() = default;
    virtual void setup() = 0;
    // The decompressed bytes of one file, or nothing for a path that is not stored.
    virtual std::optional<std::string> get(std::string_view path) const = 0;
    virtual std::vector<std::string> paths() const = 0;
    // Script hashes that apply to a page (those for every page first).
    virtual std::vector<std::string> script_hashes(std::string_view page) const = 0;
};

}  // namespace shell
