#pragma once

#include <filesystem>
#include <memory>

namespace fake {

// Makes writes that would replace `file` fail for as long as it lives, the file staying as it is: on Linux a
// file size limit stops every write part-way, as a full disk would; on Windows a handle that does not share
// deletion keeps the file from being replaced. Each platform has its own definition.
class WriteFailure {
public:
    explicit WriteFailure(const std::filesystem::path& file);
    ~WriteFailure();
    WriteFailure(const WriteFailure&) = delete;
    WriteFailure& operator=(const WriteFailure&) = delete;

    bool active() const;

private:
    struct State;
    std::unique_ptr<State> state_;
};

}  // namespace fake
