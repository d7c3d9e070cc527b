/*
 * Drives shell::ExitBarMotion with synthetic time points only, so every result is exact. show,
 * show_hint and pointer_left change what the panel is heading for, advance applies any steps due
 * up to a given time, and position, sliding, shown, hint_shown and next_due report the state at a
 * moment. A slide takes 180 ms, a leave hides the panel 700 ms later, and a slide turned back
 * midway resumes from the panel's current position.
 */
#include "shell/exit_bar_motion.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

namespace {

using namespace std::chrono_literals;
using Motion = shell::ExitBarMotion;

// A fake clock: times in milliseconds from an arbitrary start.
const Motion::Time start = Motion::Time{} + 1000h;
// Turns a millisecond offset into a point on the fake clock.
Motion::Time at(std::chrono::milliseconds offset) { return start + offset; }

TEST(ExitBarMotion, SlidesDownInItsTimeOnTheEaseCurveAndStays) {
    Motion motion;
    // At rest the panel is fully up, at position 0.
    EXPECT_EQ(motion.position(at(0ms)), 0.0);
    EXPECT_FALSE(motion.next_due()) << "nothing waits at rest";
    motion.show(at(0ms));
    EXPECT_TRUE(motion.shown());
    // The slide lasts 180 ms: still moving at 179 ms and finished, at exactly 1.0, at 180 ms.
    EXPECT_TRUE(motion.sliding(at(179ms)));
    // "ease" has done about 80 % of the way at half the time.
    EXPECT_NEAR(motion.position(at(90ms)), 0.802, 0.01);
    EXPECT_LT(motion.position(at(10ms)), motion.position(at(20ms)));
    EXPECT_EQ(motion.position(at(180ms)), 1.0);
    EXPECT_FALSE(motion.sliding(at(180ms)));
    motion.advance(at(60000ms));
    // Even a minute later nothing is due, so the panel stays down.
    EXPECT_EQ(motion.position(at(60000ms)), 1.0) << "nothing but the pointer hides it";
    EXPECT_FALSE(motion.hint_shown());
}

TEST(ExitBarMotion, HidesSevenHundredMillisecondsAfterThePointerLeavesUnlessItComesBack) {
    Motion motion;
    motion.show(at(0ms));
    motion.pointer_left(at(1000ms));
    // The leave at 1000 ms plus 700 ms gives the hide due at 1700 ms.
    EXPECT_EQ(motion.next_due(), at(1700ms));
    motion.advance(at(1699ms));
    EXPECT_TRUE(motion.shown());
    // A show 1 ms before the hide is due cancels it outright, leaving nothing pending.
    motion.show(at(1699ms));
    EXPECT_FALSE(motion.next_due()) << "coming back keeps it";
    motion.advance(at(5000ms));
    EXPECT_TRUE(motion.shown());

    motion.pointer_left(at(5000ms));
    motion.pointer_left(at(5300ms));
    // 6000 ms is 5300 + 700, so the second leave replaced the one from 5000 ms rather than adding
    // a second timer.
    EXPECT_EQ(motion.next_due(), at(6000ms)) << "a hide is pending once, from the last leave";
    motion.advance(at(6000ms));
    EXPECT_FALSE(motion.shown());
    // At the hide time the upward slide is just starting, so the position is still 1 and reaches 0
    // after 180 ms.
    EXPECT_DOUBLE_EQ(motion.position(at(6000ms)), 1.0) << "the slide up starts then";
    EXPECT_EQ(motion.position(at(6180ms)), 0.0);
}

// A backend's timer may fire late: the hide still happened at its time.
TEST(ExitBarMotion, ALateAdvanceCountsEachStepAtItsOwnTime) {
    Motion motion;
    motion.show_hint(at(0ms));
    // One late advance applies the hint's hide and the whole slide that follows it, so by 10000 ms
    // everything has settled and nothing is left due.
    motion.advance(at(10000ms));
    EXPECT_FALSE(motion.shown());
    EXPECT_FALSE(motion.hint_shown());
    EXPECT_FALSE(motion.sliding(at(10000ms)));
    EXPECT_EQ(motion.position(at(10000ms)), 0.0);
    EXPECT_FALSE(motion.next_due());
}

TEST(ExitBarMotion, TheFirstDisplayHidesWithItsHintWhereverThePointerIs) {
    struct Case {
        std::string what;
        std::vector<std::pair<std::chrono::milliseconds, bool>> events;  // a show (true) or a leave (false)
        // hidden_at is the first time shown() must be false.
        std::chrono::milliseconds hidden_at;                             // 0: still shown at 20 s
    };
    const std::vector<Case> cases = {
        {"untouched", {}, 5200ms},
        {"the pointer came onto the panel before", {{1000ms, true}}, 5200ms},
        {"a show after the hint's hide began keeps it", {{4800ms, true}}, 0ms},
        {"the pointer left early: that hide comes first", {{1000ms, true}, {1500ms, false}}, 2200ms},
    };
    for (const Case& c : cases) {
        Motion motion;
        motion.show_hint(at(0ms));
        EXPECT_TRUE(motion.shown() && motion.hint_shown()) << c.what;
        // Replays each case's shows and leaves in order.
        for (auto [when, show] : c.events) show ? motion.show(at(when)) : motion.pointer_left(at(when));
        if (c.hidden_at == 0ms) {
            motion.advance(at(20000ms));
            EXPECT_TRUE(motion.shown() && motion.hint_shown()) << c.what << ": the hint stays with the panel";
            continue;
        }
        // Checks 1 ms before the hide and then at it, so the hide time must be exact.
        motion.advance(at(c.hidden_at - 1ms));
        EXPECT_TRUE(motion.shown() && motion.hint_shown()) << c.what;
        motion.advance(at(c.hidden_at));
        EXPECT_FALSE(motion.shown()) << c.what;
        EXPECT_FALSE(motion.hint_shown()) << c.what << ": the hint goes with the first hide";
        // A show long after the first hide must not bring the hint back.
        motion.show(at(c.hidden_at + 1000ms));
        EXPECT_FALSE(motion.hint_shown()) << c.what << ": a later show has no hint";
    }
}

// Turned back on its way, the panel goes on from where it is, in the share of the time that its way takes.
TEST(ExitBarMotion, ASlideTurnedBackStartsWhereThePanelIs) {
    Motion motion;
    motion.show(at(0ms));
    // The leave at 200 ms makes the hide due at 900 ms; advancing there starts the upward slide,
    // so at 960 ms the panel is 60 ms into it.
    motion.pointer_left(at(200ms));
    motion.advance(at(900ms));
    const double there = motion.position(at(960ms));
    ASSERT_GT(there, 0.0);
    ASSERT_LT(there, 1.0);
    motion.show(at(960ms));
    EXPECT_NEAR(motion.position(at(960ms)), there, 1e-9);
    EXPECT_GT(motion.position(at(970ms)), there);
    // The return takes 180 ms times the share of the way left: at a position of 0.6 that is 72 ms.
    const auto way = std::chrono::milliseconds(static_cast<int>(180 * (1 - there)));
    EXPECT_TRUE(motion.sliding(at(960ms) + way - 1ms));
    EXPECT_FALSE(motion.sliding(at(960ms) + way + 1ms)) << "shorter than a whole slide";
    // 1140 ms is 960 + 180, past even a full slide, so the panel must be all the way down.
    EXPECT_EQ(motion.position(at(1140ms)), 1.0);
}

}  // namespace
