/*
 * Exercises the single-instance machinery in shell/linux. instance_names derives the lock file and
 * socket paths, SingleInstanceGuard::acquire returns a guard for the first start and null for any
 * later one, listen delivers what a later start sends with hand_over, and release gives up the
 * lock and the socket. Each fixture test works in its own mkdtemp folder.
 */
#include "shell/linux/single_instance.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>
#include <future>

namespace {

class SingleInstance : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp fills in the X characters in place, so the pattern must be a writable array.
        char pattern[] = "/tmp/pelorant-si-XXXXXX";
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        dir_ = pattern;
        // Passing the runtime folder means the "/unused" temporary folder and user id 1000 are
        // never used for the names.
        names_ = shell::instance_names("es.pelorant.desktop", dir_.string(), "/unused", 1000);
    }
    void TearDown() override { std::filesystem::remove_all(dir_); }

    std::filesystem::path dir_;
    shell::InstanceNames names_;
};

TEST(InstanceNames, UseTheRuntimeFolderElseTheUserIdInTheTemporaryFolder) {
    // With a runtime folder the names carry no user id, but without one the id goes into the name
    // so users sharing the temporary folder keep apart.
    auto runtime = shell::instance_names("es.pelorant.desktop", std::string("/run/user/7"), "/tmp", 7);
    EXPECT_EQ(runtime.lock_file, "/run/user/7/es.pelorant.desktop.lock");
    EXPECT_EQ(runtime.socket, "/run/user/7/es.pelorant.desktop.sock");
    auto temp = shell::instance_names("es.pelorant.desktop", std::nullopt, "/var/tmp", 7);
    EXPECT_EQ(temp.lock_file, "/var/tmp/es.pelorant.desktop-7.lock");
    EXPECT_EQ(temp.socket, "/var/tmp/es.pelorant.desktop-7.sock");
}

TEST_F(SingleInstance, ASecondStartHandsItsArgumentsToTheFirst) {
    auto first = shell::SingleInstanceGuard::acquire(names_);
    // The first acquire succeeds with a live guard.
    ASSERT_TRUE(first.ok()) << first.error();
    ASSERT_NE(*first, nullptr);
    std::promise<shell::SecondStart> received;
    (*first)->listen([&](shell::SecondStart start) { received.set_value(std::move(start)); });

    auto second = shell::SingleInstanceGuard::acquire(names_);
    ASSERT_TRUE(second.ok());
    // A later acquire is still ok but yields null, meaning another instance holds the lock.
    EXPECT_EQ(*second, nullptr);
    ASSERT_TRUE(
        shell::hand_over(names_, {{"/bin/p", "--server=x", "\xC3\xB1"}, "/home/ana"}, std::chrono::milliseconds(1000))
            .ok());
    auto future = received.get_future();
    // The ten-second bound stops the test from hanging if the message never arrives.
    ASSERT_EQ(future.wait_for(std::chrono::seconds(10)), std::future_status::ready);
    const auto start = future.get();
    EXPECT_EQ(start.args, (std::vector<std::string>{"/bin/p", "--server=x", "\xC3\xB1"}));
    EXPECT_EQ(start.cwd, "/home/ana");
}

TEST_F(SingleInstance, TheLockGoesWithTheReleaseAndAStaleSocketIsReplaced) {
    {
        auto first = shell::SingleInstanceGuard::acquire(names_);
        ASSERT_TRUE(first.ok() && *first);
        (*first)->release();
        // Releasing removes the socket file as well as the lock.
        EXPECT_FALSE(std::filesystem::exists(names_.socket));
    }
    // A socket file left by a process that died does not keep the next start out.
    std::ofstream(names_.socket.string()) << "stale";
    auto next = shell::SingleInstanceGuard::acquire(names_);
    ASSERT_TRUE(next.ok()) << next.error();
    EXPECT_NE(*next, nullptr);
}

TEST_F(SingleInstance, HandOverGivesUpWhenNobodyListens) {
    const auto started = std::chrono::steady_clock::now();
    EXPECT_FALSE(shell::hand_over(names_, {{"/bin/p"}, "/"}, std::chrono::milliseconds(200)).ok());
    // With nobody listening, hand_over must give up, and the five-second bound shows its 200 ms
    // timeout ends the attempt.
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(5));
}

}  // namespace
