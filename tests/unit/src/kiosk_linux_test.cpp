#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <future>
#include <optional>
#include <string>

#include "src/addresses.hpp"
#include "src/kiosk.hpp"
#include "tests/support/program_data.hpp"

namespace {

using namespace std::chrono_literals;

// Runs the read with a FIFO at `path`; a read that waits for a writer gets one after a while, so that the test
// fails instead of hanging.
template <class Read>
auto read_with_fifo_at(const std::filesystem::path& path, Read read) {
    std::filesystem::create_directories(path.parent_path());
    EXPECT_EQ(::mkfifo(path.c_str(), 0600), 0);
    auto pending = std::async(std::launch::async, read);
    if (pending.wait_for(10s) != std::future_status::ready) {
        ADD_FAILURE() << "the read waited for a writer";
        const int writer = ::open(path.c_str(), O_WRONLY);
        if (writer >= 0) ::close(writer);
    }
    return pending.get();
}

TEST(NonRegularFiles, AFifoIsNoKioskRecordAndNoServerFile) {
    fake::ProgramData program_data;
    EXPECT_EQ(read_with_fifo_at(program_data.kiosk_file(), pelorant::read_kiosk_record), std::nullopt);
    const auto server_file = program_data.root() / "Pelorant" / "servidor.txt";
    EXPECT_EQ(read_with_fifo_at(server_file, [&] { return pelorant::read_server_file(server_file); }), std::nullopt);
}

}  // namespace
