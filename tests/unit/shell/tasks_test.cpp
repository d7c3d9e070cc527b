#include "shell/tasks.hpp"

#include <gtest/gtest.h>

#include <future>
#include <thread>

namespace {

// Drops blocking work without running it, as a pool that is shutting down or a failed work item would.
class DroppingTasks : public shell::Tasks {
public:
    void spawn(std::function<void()> task) override { task(); }
    void spawn_blocking(std::function<void()>) override {}
};

class JoiningTasks : public shell::Tasks {
public:
    void spawn(std::function<void()> task) override { std::thread(std::move(task)).detach(); }
    void spawn_blocking(std::function<void()> work) override { std::thread(std::move(work)).join(); }
};

TEST(RunBlocking, GivesTheWorksResult) {
    JoiningTasks tasks;
    EXPECT_EQ(shell::run_blocking(tasks, [] { return 42; }), 42);
}

TEST(RunBlocking, EndsTheWaitWhenTheWorkIsDropped) {
    DroppingTasks tasks;
    EXPECT_THROW(shell::run_blocking(tasks, [] {}), std::future_error);
    EXPECT_THROW(shell::run_blocking(tasks, [] { return 1; }), std::future_error);
}

}  // namespace
