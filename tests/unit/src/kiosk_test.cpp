#include "src/kiosk.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "tests/support/program_data.hpp"
#include "tests/support/write_failure.hpp"

namespace {

namespace fs = std::filesystem;
using pelorant::handle_kiosk_options;
using pelorant::hash_kiosk_password;
using pelorant::read_kiosk_record;
using pelorant::verify_kiosk_password;

// Digests computed independently with Python's hashlib for the algorithm: d = sha256(salt ":" password),
// then 100,000 times d = sha256(d + salt + password), as lowercase hex.
struct KnownHash {
    const char* salt;
    const char* password;
    const char* hash;
};
const KnownHash known_hashes[] = {
    {"17a2b3c4d5e6f7081a2b", "secreto", "ea4b30349f112c59ca6b7b5d7c2a7bf0d29d95fa49c0fc5275199437cfe34d8c"},
    {"", "secreto", "51bcd80e59c22608c43f622c462d796f22896d16925a97f7be4072a2e0dba933"},
    {"17a2b3c4d5e6f7081a2b", " con espacios ", "42e0ef390b334e567858787af5fc41ff2e492ca4995254c0990270097602e5d7"},
    {"17a2b3c4d5e6f7081a2b", "a$b:c", "4cf70f2f1b60f568d6e2c43ba7564504aa370ae468a8bd75fa5f5a7eb05fd773"},
    {"17a2b3c4d5e6f7081a2b", "contrase\u00f1a", "0d228727066595b72515bf560163d0667d7d3f030a2d490923d6cf764515e66a"},
};

TEST(HashKioskPassword, MatchesAnIndependentComputation) {
    for (const auto& known : known_hashes) {
        EXPECT_EQ(hash_kiosk_password(known.salt, known.password), known.hash) << known.salt << " " << known.password;
    }
}

TEST(VerifyKioskPassword, AcceptsExactlyTheStoredPassword) {
    const std::string record = std::string(known_hashes[0].salt) + "$" + known_hashes[0].hash;
    const std::string spaced = std::string(known_hashes[2].salt) + "$" + known_hashes[2].hash;
    struct Case {
        std::string record, password;
        bool matches;
        std::string reason;
    };
    const Case cases[] = {
        {record, "secreto", true, "the stored password"},
        {record + "\r\n", "secreto", true, "a line end from a hand edit"},
        {"  " + record + "\u3000", "secreto", true, "white space around the record"},
        {record, "Secreto", false, "letter case counts"},
        {record, "secreto ", false, "a password is never trimmed"},
        {spaced, " con espacios ", true, "spaces at the ends of a password belong to it"},
        {spaced, "con espacios", false, "without its spaces it is another password"},
        {std::string("$") + known_hashes[1].hash, "secreto", true, "an empty salt"},
        {std::string(known_hashes[3].salt) + "$" + known_hashes[3].hash, "a$b:c", true,
         "\"$\" and \":\" in a password"},
        {std::string(known_hashes[0].salt) + "$" + "EA4B30349F112C59CA6B7B5D7C2A7BF0D29D95FA49C0FC5275199437CFE34D8C",
         "secreto", false, "an upper-case hash never matches"},
        {record + "$", "secreto", false, "a further \"$\" belongs to the hash"},
        {record.substr(0, record.size() - 1), "secreto", false, "a shorter hash"},
        {std::string(known_hashes[0].salt) + "$", "secreto", false, "an empty hash"},
        {known_hashes[0].hash, "secreto", false, "no \"$\""},
        {"", "", false, "empty record"},
    };
    for (const auto& c : cases) EXPECT_EQ(verify_kiosk_password(c.record, c.password), c.matches) << c.reason;
}

TEST(VerifyKioskPassword, RefusesAPasswordOverTheBoundEvenForItsOwnRecord) {
    for (const std::size_t size : {pelorant::max_kiosk_password_bytes, pelorant::max_kiosk_password_bytes + 1}) {
        const std::string password(size, 'x');
        const std::string record = "5a17$" + hash_kiosk_password("5a17", password);
        EXPECT_EQ(verify_kiosk_password(record, password), size <= pelorant::max_kiosk_password_bytes) << size;
    }
}

// ProgramData points at a temporary folder of the test's own.
class KioskFile : public ::testing::Test {
protected:
    fs::path file() const { return program_data_.kiosk_file(); }
    void write(const std::string& content) const { program_data_.write_kiosk_file(content); }
    std::optional<std::string> content() const {
        std::ifstream in(file(), std::ios::binary);
        if (!in) return std::nullopt;
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    std::vector<std::string> folder_entries() const {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(file().parent_path())) {
            names.push_back(entry.path().filename().string());
        }
        return names;
    }

    fake::ProgramData program_data_;
    const fs::path& root_ = program_data_.root();
};

TEST_F(KioskFile, PathIsTwoJoinsOntoProgramData) {
    EXPECT_EQ(pelorant::kiosk_file_path(), file());
    program_data_.unset();
    EXPECT_EQ(pelorant::kiosk_file_path(), std::nullopt);
}

TEST_F(KioskFile, ReadsTheTrimmedRecordWhenItHoldsADollar) {
    struct Case {
        std::string content;
        std::optional<std::string> record;
        std::string reason;
    };
    const Case cases[] = {
        {"abc$def", "abc$def", "as written"},
        {"  abc$def\r\n", "abc$def", "white space around it"},
        {"\u00A0$\u3000", "$", "a lone \"$\" still switches the lock on"},
        {"\uFEFFa$b", "\uFEFFa$b", "a byte-order mark is kept"},
        {"", std::nullopt, "empty file"},
        {" \n", std::nullopt, "white space only"},
        {"no dollar here", std::nullopt, "text without \"$\""},
        {"a$b\xFF", std::nullopt, "not UTF-8"},
        {"abc$def" + std::string(4089, ' '), "abc$def", "padded to exactly the bound"},
        // Too large to be a record: read no further. One that holds a "$" keeps the lock on with a record no
        // password matches; without a "$", or not UTF-8, it is no record, as a small one would be.
        {"abc$def" + std::string(4090, ' '), "$", "one byte over the bound"},
        {"$" + std::string(4094, ' ') + "\xC3\xA9 ", "$", "UTF-8 but for a character that the bound cuts"},
        {std::string(4097, ' '), std::nullopt, "over the bound without \"$\""},
        {std::string(4097, 'a') + "$", std::nullopt, "over the bound with its \"$\" past it"},
        {"a$" + std::string(4095, '\xFF'), std::nullopt, "over the bound and not UTF-8"},
    };
    for (const auto& c : cases) {
        write(c.content);
        EXPECT_EQ(read_kiosk_record(), c.record) << c.reason;
    }
    fs::remove(file());
    EXPECT_EQ(read_kiosk_record(), std::nullopt) << "missing file";
    write("a$b");
    program_data_.unset();
    EXPECT_EQ(read_kiosk_record(), std::nullopt) << "ProgramData unset";
}

TEST_F(KioskFile, SettingAPasswordWritesSaltDollarHashWithoutLineEnd) {
    ASSERT_EQ(handle_kiosk_options({"pelorant", "--fijar-clave=secreto"}), 0);
    auto record = content();
    ASSERT_TRUE(record.has_value());
    auto dollar = record->find('$');
    ASSERT_NE(dollar, std::string::npos) << *record;
    std::string salt = record->substr(0, dollar);
    std::string hash = record->substr(dollar + 1);
    auto lower_hex = [](const std::string& text) {
        return !text.empty() && text.find_first_not_of("0123456789abcdef") == std::string::npos;
    };
    EXPECT_TRUE(lower_hex(salt)) << *record;
    EXPECT_TRUE(lower_hex(hash)) << *record;
    EXPECT_EQ(hash.size(), 64u);
    // The salt is the clock part then the process id, both in lowercase hex without leading zeros.
    char pid[16];
    std::snprintf(pid, sizeof pid, "%x", static_cast<unsigned>(getpid()));
    EXPECT_TRUE(salt.ends_with(pid)) << salt;
    EXPECT_NE(salt[0], '0');
    EXPECT_EQ(hash, hash_kiosk_password(salt, "secreto"));
    EXPECT_TRUE(verify_kiosk_password(*record, "secreto"));
    EXPECT_EQ(read_kiosk_record(), record);
}

TEST_F(KioskFile, SettingTheSamePasswordTwiceGivesTwoRecordsThatBothVerify) {
    ASSERT_EQ(handle_kiosk_options({"pelorant", "--fijar-clave=secreto"}), 0);
    auto first = content().value();
    ASSERT_EQ(handle_kiosk_options({"pelorant", "--fijar-clave=secreto"}), 0);
    auto second = content().value();
    EXPECT_NE(first, second);
    EXPECT_TRUE(verify_kiosk_password(first, "secreto"));
    EXPECT_TRUE(verify_kiosk_password(second, "secreto"));
}

TEST_F(KioskFile, OptionsDecideByTheFirstMatchingArgument) {
    struct Case {
        std::vector<std::string> args;
        std::optional<int> code;
        std::optional<std::string> verifies;  // the password the file then holds, or nothing for no file
        std::string reason;
    };
    const Case cases[] = {
        {{"pelorant", "--quitar-clave", "--fijar-clave=uno"}, 0, "uno", "setting wins over removing"},
        {{"pelorant", "--fijar-clave=uno", "--quitar-clave"}, 0, "uno", "in either order"},
        {{"pelorant", "--fijar-clave=", "--fijar-clave=uno"}, 1, std::nullopt, "the first, empty, decides"},
        {{"pelorant", "--fijar-clave= uno "}, 0, " uno ", "the password is taken unchanged"},
        {{"pelorant", "--fijar-clave=a=b"}, 0, "a=b", "only the first 14 characters are the option"},
        {{"pelorant", "--quitar-clave"}, 0, std::nullopt, "removing without a file"},
        {{"pelorant", "--quitar-clave=x"}, std::nullopt, std::nullopt, "no option: removal with a value"},
        {{"pelorant", "--fijar-clave"}, std::nullopt, std::nullopt, "no option: setting without \"=\""},
        {{"pelorant", "--FIJAR-CLAVE=x", "--Quitar-clave"}, std::nullopt, std::nullopt, "no option: letter case"},
        {{"pelorant"}, std::nullopt, std::nullopt, "no arguments"},
    };
    for (const auto& c : cases) {
        fs::remove(file());
        EXPECT_EQ(handle_kiosk_options(c.args), c.code) << c.reason;
        auto record = content();
        EXPECT_EQ(record.has_value(), c.verifies.has_value()) << c.reason;
        if (record && c.verifies) {
            EXPECT_TRUE(verify_kiosk_password(*record, *c.verifies)) << c.reason;
        }
    }
}

TEST_F(KioskFile, AHugeFileKeepsTheLockOnAndMatchesNoPassword) {
    const std::string record = "5a17$" + hash_kiosk_password("5a17", "secreto");
    write(record + std::string(1 << 20, '\n'));
    const auto read = read_kiosk_record();
    ASSERT_TRUE(read);
    EXPECT_FALSE(verify_kiosk_password(*read, "secreto"));
}

TEST_F(KioskFile, APasswordOverTheBoundIsNotSetAndTheOldRecordStays) {
    write("old$record");
    testing::internal::CaptureStderr();
    const auto code = handle_kiosk_options({"pelorant", "--fijar-clave=" + std::string(1025, 'x')});
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "") << "the exit code is the options' only report";
    EXPECT_EQ(code, 1);
    EXPECT_EQ(content(), "old$record");

    const std::string longest(1024, 'x');
    ASSERT_EQ(handle_kiosk_options({"pelorant", "--fijar-clave=" + longest}), 0);
    EXPECT_TRUE(verify_kiosk_password(content().value(), longest));
}

TEST_F(KioskFile, AnEmptyPasswordLeavesTheRecordInPlace) {
    write("old$record");
    EXPECT_EQ(handle_kiosk_options({"pelorant", "--fijar-clave="}), 1);
    EXPECT_EQ(content(), "old$record");
}

TEST_F(KioskFile, RemovingTakesTheRecordAway) {
    write("old$record");
    EXPECT_EQ(handle_kiosk_options({"pelorant", "--quitar-clave"}), 0);
    EXPECT_FALSE(fs::exists(file()));
    EXPECT_EQ(read_kiosk_record(), std::nullopt);
}

TEST_F(KioskFile, RemovingFailsWhileTheKioskPathStillExists) {
    fs::create_directories(file() / "inside");
    EXPECT_EQ(handle_kiosk_options({"pelorant", "--quitar-clave"}), 1);
}

TEST_F(KioskFile, SettingFailsWhenTheFolderCannotBeCreated) {
    std::ofstream(root_ / "Pelorant") << "a file where the folder belongs";
    EXPECT_EQ(handle_kiosk_options({"pelorant", "--fijar-clave=secreto"}), 1);
}

TEST_F(KioskFile, SettingCreatesEveryMissingFolder) {
    program_data_.point_at(root_ / "a" / "b");
    EXPECT_EQ(handle_kiosk_options({"pelorant", "--fijar-clave=secreto"}), 0);
    EXPECT_TRUE(fs::is_regular_file(root_ / "a" / "b" / "Pelorant" / "quiosco.txt"));
}

// A failed write must not leave an empty or cut kiosk file: that would switch the lock off.
TEST_F(KioskFile, AFailedWriteKeepsTheOldRecord) {
    write("old$record");
    std::optional<int> code;
    {
        const fake::WriteFailure failure(file());
        ASSERT_TRUE(failure.active());
        code = handle_kiosk_options({"pelorant", "--fijar-clave=secreto"});
    }
    EXPECT_EQ(code, 1);
    EXPECT_EQ(content(), "old$record");
    EXPECT_EQ(folder_entries(), std::vector<std::string>{"quiosco.txt"});
}

TEST_F(KioskFile, WithoutProgramDataBothOptionsAreIgnored) {
    program_data_.unset();
    EXPECT_EQ(handle_kiosk_options({"pelorant", "--fijar-clave=secreto"}), std::nullopt);
    EXPECT_EQ(handle_kiosk_options({"pelorant", "--quitar-clave"}), std::nullopt);
    EXPECT_FALSE(fs::exists(root_ / "Pelorant"));
}

}  // namespace
