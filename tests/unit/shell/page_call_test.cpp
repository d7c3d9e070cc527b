/*
 * Checks that copies of a shell::Reply share one answer, so only the first ok or fail counts, and
 * that serialize replaces invalid UTF-8.
 */
#include "shell/page_call.hpp"

#include <gtest/gtest.h>

#include "tests/support/fake_shell.hpp"

namespace {

TEST(Reply, AnswersExactlyOnceAcrossCopies) {
    fake::RecordedReply recorded;
    shell::Reply reply = recorded.reply();
    shell::Reply copy = reply;
    reply.ok(shell::Json{{"url", "http://a"}, {"too_old", false}});
    // The copy's later failure is dropped, yet the copy still reports itself as answered.
    copy.fail("late");
    EXPECT_EQ(recorded.answers(), 1);
    EXPECT_EQ(recorded.get()->second, R"({"url":"http://a","too_old":false})");
    EXPECT_TRUE(copy.answered());
}

TEST(Reply, WritesInvalidUtf8WithReplacementCharacters) {
    EXPECT_EQ(shell::Reply::serialize(std::string("a\xff")), "\"a\xEF\xBF\xBD\"");
}

}  // namespace
