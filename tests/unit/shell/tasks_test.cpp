/*
 * Checks the helpers in shell/tasks.hpp against ManualTasks, a shell::Tasks that only stores what
 * it is given so each test decides what runs and what is dropped. run_blocking runs work as
 * blocking work and hands its result on in a command task; run_after and post_and_wait are checked
 * the same way. In every case exactly one answer arrives, whether the work returns, fails, throws
 * or is dropped.
 */
#include "shell/tasks.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace {

using Queue = std::vector<std::function<void()>>;

// Keeps what it is handed until the test runs it or drops it.
class ManualTasks : public shell::Tasks {
public:
    void spawn(std::function<void()> task) override { tasks.push_back(std::move(task)); }
    void spawn_blocking(std::function<void()> work) override { blocking.push_back(std::move(work)); }
    // The delay is recorded so tests can check what timer was asked for.
    void spawn_after(std::chrono::milliseconds delay, std::function<void()> task) override {
        delays.push_back(delay);
        timers.push_back(std::move(task));
    }
    static void run(Queue& queue) {
        // The queue is swapped out first, so jobs that spawn more work add to an empty queue
        // instead of changing the one being walked.
        for (auto& job : std::exchange(queue, {})) job();
    }
    // Dropping destroys the jobs unrun, and the helpers must still answer when that happens.
    static void drop(Queue& queue) { queue.clear(); }

    Queue tasks;
    Queue blocking;
    Queue timers;
    std::vector<std::chrono::milliseconds> delays;
};

TEST(RunBlocking, HandsTheWorksValueOnAsACommandTask) {
    ManualTasks tasks;
    std::vector<lib::Result<int>> answers;
    shell::run_blocking(
        tasks, [] { return 42; }, [&](lib::Result<int> result) { answers.push_back(result); });
    // Nothing is queued as a command task until the blocking work has run.
    EXPECT_TRUE(tasks.tasks.empty()) << "the calling task waits for nothing";
    ManualTasks::run(tasks.blocking);
    EXPECT_TRUE(answers.empty()) << "the result goes on in a command task, not on the blocking thread";
    ManualTasks::run(tasks.tasks);
    ASSERT_EQ(answers.size(), 1u);
    ASSERT_TRUE(answers[0]);
    EXPECT_EQ(*answers[0], 42);
}

TEST(RunBlocking, AnswersEveryWorkThatDoesNotFinishWithAFailure) {
    struct Case {
        std::function<lib::Result<int>()> work;
        void (*blocking)(Queue&);
        void (*tasks)(Queue&);
        // Names the expected failure text; nullopt accepts any text.
        std::optional<std::string> failure;  // nothing: any text
        const char* reason;
    } const cases[] = {
        {[]() -> lib::Result<int> { throw std::runtime_error("boom"); }, ManualTasks::run, ManualTasks::run,
         "the work failed: boom", "work that throws"},
        {[]() -> lib::Result<int> { return lib::fail("its own"); }, ManualTasks::run, ManualTasks::run, "its own",
         "a work's own failure passes unchanged"},
        {[]() -> lib::Result<int> { return 1; }, ManualTasks::drop, ManualTasks::run, std::nullopt,
         "blocking work dropped unrun"},
        {[]() -> lib::Result<int> { return 1; }, ManualTasks::run, ManualTasks::drop, std::nullopt,
         "the command task after it dropped unrun"},
    };
    for (const auto& c : cases) {
        ManualTasks tasks;
        std::vector<lib::Result<int>> answers;
        shell::run_blocking(tasks, c.work, [&](lib::Result<int> result) { answers.push_back(result); });
        c.blocking(tasks.blocking);
        c.tasks(tasks.tasks);
        // Exactly one answer, in every case.
        ASSERT_EQ(answers.size(), 1u) << c.reason;
        ASSERT_FALSE(answers[0]) << c.reason;
        if (c.failure) {
            EXPECT_EQ(answers[0].error(), *c.failure) << c.reason;
        }
    }
}

TEST(RunAfter, StartsItsTaskOnATimerOrFailsWhenTheTimerIsDropped) {
    for (bool dropped : {false, true}) {
        ManualTasks tasks;
        std::vector<lib::Status> answers;
        // run_after asks for one timer of the given delay and answers ok when it runs, or fails
        // when it is dropped.
        shell::run_after(tasks, std::chrono::milliseconds(1000),
                         [&](lib::Status status) { answers.push_back(status); });
        EXPECT_EQ(tasks.delays, std::vector<std::chrono::milliseconds>{std::chrono::milliseconds(1000)});
        EXPECT_TRUE(answers.empty());
        dropped ? ManualTasks::drop(tasks.timers) : ManualTasks::run(tasks.timers);
        ASSERT_EQ(answers.size(), 1u) << dropped;
        EXPECT_EQ(answers[0].ok(), !dropped);
    }
}

TEST(PostAndWait, AnswersTheWorksResultOrAFailure) {
    // on_thread runs the job on a new thread and joins it, so the job is done before post_and_wait
    // returns; dropping throws the job away unrun.
    auto on_thread = [](std::function<void()> job) { std::thread(std::move(job)).join(); };
    auto dropping = [](std::function<void()>) {};

    // A plain value is wrapped in a Result, a Result is passed on as it is, and void work gives an
    // ok status.
    auto value = shell::post_and_wait(on_thread, [] { return 42; });
    ASSERT_TRUE(value);
    EXPECT_EQ(*value, 42);
    auto own = shell::post_and_wait(on_thread, []() -> lib::Result<int> { return lib::fail("its own"); });
    ASSERT_FALSE(own);
    EXPECT_EQ(own.error(), "its own") << "a work's own Result is answered as it is";
    EXPECT_TRUE(shell::post_and_wait(on_thread, [] {}));

    // Dropped work ends the wait with a failure instead of blocking forever.
    EXPECT_FALSE(shell::post_and_wait(dropping, [] {})) << "dropped work ends the wait";
    EXPECT_FALSE(shell::post_and_wait(dropping, [] { return 1; }));
    // A thrown exception becomes a failure carrying its message.
    auto thrown = shell::post_and_wait(on_thread, []() -> int { throw std::runtime_error("boom"); });
    ASSERT_FALSE(thrown);
    EXPECT_EQ(thrown.error(), "the work failed: boom");
}

}  // namespace
