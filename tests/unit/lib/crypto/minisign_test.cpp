/*
 * Exercises lib::minisign: reading public keys and signature files, verifying data, decoding
 * base64-wrapped file text and checking the version named in a trusted comment. Keys and
 * signatures come from the minisign_tool test helper. Each test has its own fixture key, while a
 * second key pair is generated once per suite into a temporary folder named after the process id.
 * The check helper chains key reading, signature reading and verify, and returns the first error
 * it meets.
 */
#include "lib/crypto/minisign.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <string>

#include "tests/support/minisign_tool.hpp"

namespace {

namespace fs = std::filesystem;
using minisign_tool::KeyPair;

using namespace std::string_view_literals;
// The sv literal keeps the embedded NUL and the bytes after it; a string_view built from the plain
// literal would stop at the NUL.
constexpr std::string_view installer = "MZ this stands in for an installer\x00\x01\x02"sv;

class Minisign : public testing::Test {
protected:
    // The folder and the other key sit behind static pointers so they live from the first test of
    // the suite to the last; teardown removes the folder, then deletes both.
    static void SetUpTestSuite() {
        folder_ = new fs::path(fs::temp_directory_path() / ("pelorant-minisign-" + std::to_string(::getpid())));
        fs::create_directories(*folder_ / "other");
        other_ = new KeyPair(minisign_tool::generate(*folder_ / "other"));
    }
    static void TearDownTestSuite() {
        fs::remove_all(*folder_);
        delete other_;
        delete folder_;
    }

    // Verifies the signature file text against a key file, through the same steps the update check takes.
    static lib::Status check(const fs::path& public_key, const std::string& signature_text, std::string_view data) {
        auto key = lib::minisign::read_public_key(minisign_tool::read(public_key));
        if (!key) return lib::fail(key.error());
        auto signature = lib::minisign::read_signature(signature_text);
        if (!signature) return lib::fail(signature.error());
        return lib::minisign::verify(*key, *signature, data);
    }

    const KeyPair key = minisign_tool::fixture_key();
    static fs::path* folder_;
    static KeyPair* other_;
};

fs::path* Minisign::folder_ = nullptr;
KeyPair* Minisign::other_ = nullptr;

TEST_F(Minisign, AcceptsPrehashedAndLegacySignaturesOfTheRightKey) {
    // Both signature kinds use the same key and trusted comment. read_signature must report which
    // algorithm it found and keep the tab inside the comment.
    for (const bool legacy : {false, true}) {
        const auto signature = minisign_tool::sign(key, installer, "timestamp:1\tfile:x.msi", legacy);
        EXPECT_TRUE(check(key.public_key, signature, installer)) << (legacy ? "legacy" : "pre-hashed");
        auto read = lib::minisign::read_signature(signature);
        ASSERT_TRUE(read);
        EXPECT_EQ(read->algorithm, legacy ? lib::minisign::Signature::Algorithm::Legacy
                                          : lib::minisign::Signature::Algorithm::Prehashed);
        EXPECT_EQ(read->trusted_comment, "timestamp:1\tfile:x.msi");
    }
}

TEST_F(Minisign, RefusesAnotherKeyAChangedByteAndAChangedTrustedComment) {
    // The key-id mismatch against other_ has its own message, while a flipped data byte and an
    // edited trusted comment both give the generic verification failure.
    const auto signature = minisign_tool::sign(key, installer, "version:0.2.0");
    EXPECT_EQ(check(other_->public_key, signature, installer).error(),
              "The signature was created with a different key than the one provided");

    std::string changed(installer);
    changed[5] ^= 0x01;
    EXPECT_EQ(check(key.public_key, signature, changed).error(), "The signature verification failed");

    auto read = lib::minisign::read_signature(signature);
    ASSERT_TRUE(read);
    // The comment is edited after parsing, so verify itself, not the parser, must notice that it
    // no longer matches the signature.
    read->trusted_comment = "version:9.9.9";
    auto public_key = lib::minisign::read_public_key(minisign_tool::read(key.public_key));
    ASSERT_TRUE(public_key);
    EXPECT_EQ(lib::minisign::verify(*public_key, *read, installer).error(), "The signature verification failed");
}

TEST_F(Minisign, ReadsCrlfLinesAndTheBase64FormOfWholeFiles) {
    std::string signature = minisign_tool::sign(key, installer, "t");
    std::string crlf;
    // Every LF becomes CRLF, so the reader must accept lines that end in a carriage return.
    for (const char c : signature) crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
    EXPECT_TRUE(check(key.public_key, crlf, installer));

    const std::string key_text = minisign_tool::read(key.public_key);
    auto decoded = lib::minisign::decode_file_text(minisign_tool::base64(key_text));
    ASSERT_TRUE(decoded);
    EXPECT_EQ(*decoded, key_text);
}

TEST(MinisignFiles, NameWhatIsWrongWithThem) {
    // The cases build files from this record by dropping the comment line, cutting four
    // characters, adding a third line, or using the variant with another algorithm tag.
    const std::string key_line = "RWTkafp224loRI/hy8nDJcJREH3spApnUwTkAaGlsiAJKmVbyXMBBBzi";
    // The key record of the fixture key with an algorithm tag that minisign does not have.
    const std::string other_algorithm = "WFhkafp224loRI/hy8nDJcJREH3spApnUwTkAaGlsiAJKmVbyXMBBBzi";
    struct Case {
        std::string text;
        std::string error;
        const char* reason;
    } const cases[] = {
        {"untrusted comment: k\n" + key_line + "\n", "", "the fixture key"},
        {key_line + "\n", "Invalid encoding in minisign data", "no comment line"},
        {"untrusted comment: k\n" + key_line.substr(4) + "\n", "Invalid encoding in minisign data",
         "a key record of the wrong length"},
        {"untrusted comment: k\n" + key_line + "\nextra\n", "Invalid encoding in minisign data", "a third line"},
        {"untrusted comment: k\n" + other_algorithm + "\n",
         "This signature algorithm is not supported by this implementation", "unknown algorithm tag"},
    };
    for (const auto& c : cases) {
        auto key = lib::minisign::read_public_key(c.text);
        // An empty expected error means the key must parse; a parsed key maps to an empty string
        // for the comparison.
        EXPECT_EQ(key ? std::string() : key.error(), c.error) << c.reason;
    }
    EXPECT_EQ(lib::minisign::read_signature("untrusted comment: s\nAAAA\n").error(),
              "Invalid encoding in minisign data");
}

TEST(MinisignFiles, Base64AndUtf8FailuresOfTheOuterText) {
    // Offset 3 is the blank after "not", the first character outside the base64 alphabet.
    EXPECT_EQ(lib::minisign::decode_file_text("not base64!").error(), "Invalid base64 text at offset 3");
    // The decoded bytes are 'a' then 0xFF, which is not valid UTF-8. The message quotes the text
    // with the bad byte replaced by U+FFFD, encoded as EF BF BD.
    auto not_text = lib::minisign::decode_file_text(minisign_tool::base64("a\xff"));
    ASSERT_FALSE(not_text);
    EXPECT_EQ(not_text.error(), "The signature cannot be decoded as UTF-8 text: \"a\xEF\xBF\xBD\"");
}

TEST(SignedVersion, MustMatchTheAnnouncedVersionWhenTheCommentNamesOne) {
    const std::string mismatch_0_2_1 =
        "The update was signed for version 0.2.1 but the update endpoint announced version 0.2.0. The endpoint "
        "response may have been tampered with to force installing a different release.";
    struct Case {
        const char* comment;
        bool required;
        std::string error;
        const char* reason;
    } const cases[] = {
        {"timestamp:1\tfile:a.msi\tversion:0.2.0", false, "", "same version"},
        {"timestamp:1\tfile:a.msi\tversion:v0.2.0", false, "", "a leading v is set aside"},
        {"timestamp:1\tfile:a.msi\tversion:0.2.1", false, mismatch_0_2_1, "another version"},
        {"timestamp:1\tversion: 0.2.0", false,
         "The update was signed for version  0.2.0 but the update endpoint announced version 0.2.0. The endpoint "
         "response may have been tampered with to force installing a different release.",
         "a blank after the colon is no version"},
        {"timestamp:1\tfile:a.msi", false, "", "no version field"},
        {"timestamp:1\tfile:a.msi", true, "The signature does not name the version it was signed for",
         "a version is required"},
        {"version:0.2.0\tversion:0.2.1", false, "", "only the first field counts"},
        {"xversion:0.2.1", false, "", "the field must begin with version:"},
        {"version:0.2.0+1", false,
         "The update was signed for version 0.2.0+1 but the update endpoint announced version 0.2.0. The endpoint "
         "response may have been tampered with to force installing a different release.",
         "build metadata must match too"},
    };
    for (const auto& c : cases) {
        // The announced version is always 0.2.0. A leading v is dropped and only the first version
        // field counts. A field such as xversion: is ignored. Everything after the colon,
        // including a blank or a +1 suffix, must match exactly. required only matters when there
        // is no version field.
        auto checked = lib::minisign::check_signed_version(c.comment, "0.2.0", c.required);
        EXPECT_EQ(checked ? std::string() : checked.error(), c.error) << c.reason;
    }
}

}  // namespace
