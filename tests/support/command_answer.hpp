#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <optional>

#include "src/commands.hpp"
#include "tests/support/fake_shell.hpp"

namespace fake {

// Calls a command body with a continuation that keeps its answer, then lets the fake runtime run to its end,
// its clock moved on past every wait. The answer, or nothing when none came.
template <class Body>
std::optional<pelorant::CommandResult> answer_of(App& app, Body body) {
    struct Kept {
        std::optional<pelorant::CommandResult> answer;
        int answers = 0;
    };
    // Written on a task thread that `settle` joins before it is read.
    auto kept = std::make_shared<Kept>();
    body([kept](pelorant::CommandResult result) {
        ++kept->answers;
        kept->answer = std::move(result);
    });
    app.fake_tasks().settle();
    EXPECT_LE(kept->answers, 1) << "a command answers once";
    return kept->answer;
}

}  // namespace fake
