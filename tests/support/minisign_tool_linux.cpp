/*
 * Makes keys and signatures by running the minisign program through the shell. sign writes the
 * data to a scratch file, has minisign sign it into a file beside it, and reads that file back
 * before removing both.
 */
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <fstream>
#include <stdexcept>

#include "tests/support/minisign_tool.hpp"

namespace minisign_tool {

namespace {

// Single quotes keep a path with spaces as one shell word.
std::string quoted(const std::filesystem::path& path) { return "'" + path.string() + "'"; }

void run(const std::string& command) {
    // Input from /dev/null keeps any prompt from blocking, and output is discarded; a nonzero exit
    // throws with the command.
    if (std::system((command + " </dev/null >/dev/null 2>&1").c_str()) != 0) {
        throw std::runtime_error("failed: " + command);
    }
}

std::filesystem::path scratch_file() {
    // The process id and a counter keep names apart across parallel test processes and repeated
    // calls, e.g. pelorant-sign-4242-0, then -1.
    static std::atomic<int> counter{0};
    return std::filesystem::temp_directory_path() /
           ("pelorant-sign-" + std::to_string(::getpid()) + "-" + std::to_string(counter++));
}

}  // namespace

KeyPair generate(const std::filesystem::path& folder) {
    KeyPair key{folder / "key.pub", folder / "key.sec"};
    run("minisign -G -W -f -p " + quoted(key.public_key) + " -s " + quoted(key.secret_key));
    return key;
}

std::string sign(const KeyPair& key, std::string_view data, std::string_view trusted_comment, bool legacy) {
    const auto file = scratch_file();
    const std::filesystem::path signature = file.string() + ".minisig";
    {
        // The stream closes at the end of this scope, so the data is flushed before minisign reads
        // the file.
        std::ofstream out(file, std::ios::binary);
        out.write(data.data(), static_cast<std::streamsize>(data.size()));
    }
    run(std::string("minisign -S") + (legacy ? " -l" : "") + " -s " + quoted(key.secret_key) + " -m " + quoted(file) +
        " -x " + quoted(signature) + " -t " + "'" + std::string(trusted_comment) + "'");
    std::string text = read(signature);
    std::filesystem::remove(file);
    std::filesystem::remove(signature);
    return text;
}

}  // namespace minisign_tool
