/*
 * Checks shell::PromptSettles, built from an is-on-loop test and a poster. settle wraps a target
 * in an answer function that runs the target at once when called on the loop, and otherwise posts
 * it to run there later. After next, or once the PromptSettles is destroyed, an earlier answer
 * does nothing, even one already posted.
 */
#include "shell/prompt_settles.hpp"

#include <gtest/gtest.h>

#include <vector>

namespace {

// A loop of the test's own: a flag says whether the caller is on it, and posted work waits in a list.
bool on_test_loop = true;
// Work posted while the caller is "off the loop"; it runs only when run_posted is called.
std::vector<std::function<void()>> posted;

bool is_on_test_loop() { return on_test_loop; }
void post_to_test_loop(std::function<void()> work) { posted.push_back(std::move(work)); }

void run_posted() {
    // The list is emptied before its jobs run, so anything posted during the run waits for the
    // next call.
    auto work = std::exchange(posted, {});
    for (auto& job : work) job();
}

class PromptSettlesTest : public testing::Test {
protected:
    // The flag and the list are globals, so each test starts from being on the loop with nothing
    // pending.
    void SetUp() override {
        on_test_loop = true;
        posted.clear();
    }
    std::vector<std::optional<std::string>> answers;
    // Each call of the target appends its optional failure text, so the tests can count answers
    // and read them back.
    shell::PromptSettles::Target record() {
        return [this](const std::optional<std::string>& failure) { answers.push_back(failure); };
    }
};

TEST_F(PromptSettlesTest, AnAnswerOnTheLoopSettlesAtOnceAndOneFromElsewhereOnTheLoop) {
    shell::PromptSettles settles(is_on_test_loop, post_to_test_loop);
    settles.settle(record())(std::string("Clave incorrecta"));
    ASSERT_EQ(answers.size(), 1u);
    EXPECT_EQ(answers[0], std::optional<std::string>("Clave incorrecta"));

    // Off the loop the answer is only posted; it reaches the target once run_posted runs it.
    on_test_loop = false;
    settles.settle(record())(std::nullopt);
    EXPECT_EQ(answers.size(), 1u);
    run_posted();
    ASSERT_EQ(answers.size(), 2u);
    EXPECT_EQ(answers[1], std::nullopt);
}

TEST_F(PromptSettlesTest, AnAnswerForAPromptThatClosedOrWentDoesNothing) {
    auto settles = std::make_unique<shell::PromptSettles>(is_on_test_loop, post_to_test_loop);
    auto earlier = settles->settle(record());
    // next() leaves the earlier answer function with no effect.
    settles->next();
    earlier(std::nullopt);
    EXPECT_TRUE(answers.empty());

    on_test_loop = false;
    auto later = settles->settle(record());
    later(std::string("x"));
    // Gone before the loop runs the answer.
    settles.reset();
    run_posted();
    EXPECT_TRUE(answers.empty());
}

}  // namespace
