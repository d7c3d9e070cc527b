/*
 * Tests SharedLibrary::open and bind against the C library, loaded by its file name.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "lib/os/shared_library.hpp"

namespace {

TEST(SharedLibrary, BindsTheFunctionsOfALibraryOpenedByName) {
    auto library = lib::SharedLibrary::open("libc.so.6");
    ASSERT_TRUE(library) << library.error();
    // bind fills this pointer, typed after strlen, so the call below is typed and counts the 8
    // letters of "pelorant".
    decltype(&std::strlen) length = nullptr;
    ASSERT_TRUE(library->bind(length, "strlen"));
    EXPECT_EQ(length("pelorant"), 8u);
}

TEST(SharedLibrary, AFunctionTheLibraryLacksBindsNothing) {
    auto library = lib::SharedLibrary::open("libc.so.6");
    ASSERT_TRUE(library) << library.error();
    // Starting from a non-null pointer shows that a failed bind clears the pointer rather than
    // leaving it as it was.
    decltype(&std::strlen) missing = &std::strlen;
    EXPECT_FALSE(library->bind(missing, "pelorant_no_such_function"));
    EXPECT_EQ(missing, nullptr);
}

TEST(SharedLibrary, AMissingLibraryFailsWithTheLoadersReason) {
    auto library = lib::SharedLibrary::open("libpelorant-no-such-library.so.1");
    ASSERT_FALSE(library);
    EXPECT_NE(library.error().find("libpelorant-no-such-library.so.1"), std::string::npos) << library.error();
}

}  // namespace
