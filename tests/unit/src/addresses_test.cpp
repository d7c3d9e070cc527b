#include "src/addresses.hpp"

#include <gtest/gtest.h>

#include <fstream>

#include "tests/support/fake_shell.hpp"
#include "tests/support/program_data.hpp"

namespace {

using pelorant::normalize_address;
using Strings = std::vector<std::string>;

// The fallbacks that end every candidate list in this order, unless a source earlier in the list
// already gave them.
const Strings defaults = {"http://pelorant", "http://pelorant.local", "http://pelorant:8080",
                          "http://pelorant.local:8080"};

TEST(NormalizeAddress, BringsTextToTheFormOfAServerAddress) {
    struct Case {
        const char* reason;
        std::string input;
        std::string expected;
    } const cases[] = {
        {"empty", "", "http://"},
        {"white space only", " \t\r\n", "http://"},
        {"a slash only", "/", "http://"},
        {"host, port and slash with spaces around", "  10.0.0.5:8080/  ", "http://10.0.0.5:8080"},
        {"every trailing slash goes", "10.0.0.5//", "http://10.0.0.5"},
        {"a scheme stays", "https://10.0.0.5/", "https://10.0.0.5"},
        {"the scheme test is case-sensitive", "HTTP://10.0.0.5", "http://HTTP://10.0.0.5"},
        {"the slashes of a bare scheme go first", "http://", "http://http:"},
        {"no second trim after the slashes", "10.0.0.5 / ", "http://10.0.0.5 "},
        {"Unicode white space is trimmed", "\u3000\u00a0host\u2028", "http://host"},
        {"the zero-width space is no white space", "\u200bhost", "http://\u200bhost"},
        {"a path stays", "host/aula/", "http://host/aula"},
    };
    for (const auto& c : cases) EXPECT_EQ(normalize_address(c.input), c.expected) << c.reason;
}

// ProgramData is unset until a test names a machine-wide folder.
class ServerFiles : public ::testing::Test {
protected:
    // ProgramData is unset here, so server_candidates finds no machine-wide file unless
    // use_machine_file points it at one.
    void SetUp() override { program_data_.unset(); }

    std::filesystem::path write(const std::filesystem::path& path, std::string_view bytes) {
        std::filesystem::create_directories(path.parent_path());
        // Binary mode writes the bytes unchanged, so the line ends and byte-order marks in the
        // cases reach the reader as given.
        std::ofstream(path, std::ios::binary) << bytes;
        return path;
    }
    // The roaming folder is dereferenced without a check, so this must be called before
    // make_unknown, as it is in SkipsSourcesThatCannotBeRead.
    std::filesystem::path user_file() { return *app_.paths().roaming_dir() / "servidor.txt"; }
    std::filesystem::path machine_root() { return program_data_.root(); }
    void use_machine_file(std::string_view bytes) {
        write(machine_root() / "Pelorant" / "servidor.txt", bytes);
        // The file is written first, then ProgramData is pointed at the root, under which the
        // reader looks for Pelorant/servidor.txt.
        program_data_.point_at(machine_root());
    }

    fake::App app_;
    fake::ProgramData program_data_;
};

TEST_F(ServerFiles, ReadsOneTrimmedAddressOrNothing) {
    struct Case {
        const char* reason;
        std::string bytes;
        std::optional<std::string> expected;
    } const cases[] = {
        {"address with a line end", "10.0.0.5:8080\r\n", "http://10.0.0.5:8080"},
        {"blank", " \n\t", std::nullopt},
        {"empty", "", std::nullopt},
        {"two lines make one address", "a\nb", "http://a\nb"},
        {"a byte-order mark stays", "\xEF\xBB\xBFhttp://a", "http://\xEF\xBB\xBFhttp://a"},
        {"UTF-16 is no UTF-8", std::string("\xFF\xFEh\0t\0", 6), std::nullopt},
        {"invalid UTF-8", "host\xC3", std::nullopt},
        {"padded to exactly the bound", "10.0.0.5" + std::string(4088, ' '), "http://10.0.0.5"},
        {"one byte over the bound", "10.0.0.5" + std::string(4089, ' '), std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(pelorant::read_server_file(write(user_file(), c.bytes)), c.expected) << c.reason;
    }
    // A missing file gives no address rather than an error.
    EXPECT_EQ(pelorant::read_server_file(app_.fake_paths().root() / "missing.txt"), std::nullopt);
    std::filesystem::remove(user_file());
    // A folder at the file's path also reads as no address.
    std::filesystem::create_directories(user_file());
    EXPECT_EQ(pelorant::read_server_file(user_file()), std::nullopt) << "a folder";
}

TEST_F(ServerFiles, WithoutOptionOrFilesTheListIsTheFourDefaults) {
    EXPECT_EQ(pelorant::server_candidates(app_), defaults);
}

TEST_F(ServerFiles, PutsOptionMachineFileUserFileThenDefaultsInThisOrder) {
    app_.set_args({"pelorant", "--Server=ignored", "--server=10.0.0.1/", "--server=10.0.0.9"});
    use_machine_file(" 10.0.0.2 ");
    write(user_file(), "https://10.0.0.3");
    // The machine file loses its surrounding spaces, and the user file keeps its https scheme.
    Strings expected = {"http://10.0.0.1", "http://10.0.0.2", "https://10.0.0.3"};
    expected.insert(expected.end(), defaults.begin(), defaults.end());
    EXPECT_EQ(pelorant::server_candidates(app_), expected);
}

TEST_F(ServerFiles, DropsRepeatsKeepingTheFirstPlace) {
    app_.set_args({"pelorant", "--server=10.0.0.5/"});
    write(user_file(), "http://10.0.0.5");
    use_machine_file("pelorant");
    Strings expected = {"http://10.0.0.5", "http://pelorant", "http://pelorant.local", "http://pelorant:8080",
                        "http://pelorant.local:8080"};
    EXPECT_EQ(pelorant::server_candidates(app_), expected);
}

TEST_F(ServerFiles, AnEmptyOptionPutsTheBareSchemeFirst) {
    app_.set_args({"pelorant", "--server="});
    EXPECT_EQ(pelorant::server_candidates(app_).front(), "http://");
    // One candidate from the option plus the four defaults makes five.
    EXPECT_EQ(pelorant::server_candidates(app_).size(), 5u);
}

TEST_F(ServerFiles, SkipsSourcesThatCannotBeRead) {
    // ProgramData that is not valid text, and a per-user folder the system cannot name.
    write(machine_root() / "\xff" / "Pelorant" / "servidor.txt", "10.0.0.2");
    // A ProgramData path that is not valid text is skipped, so the machine file it holds is never
    // read.
    program_data_.point_at(machine_root() / "\xff");
    write(user_file(), "10.0.0.3");
    // With the roaming folder unknown, the per-user file written above is not found either, so
    // only the defaults remain.
    app_.fake_paths().make_unknown();
    EXPECT_EQ(pelorant::server_candidates(app_), defaults);
}

TEST(DedupAddresses, ComparesBytesExactly) {
    Strings list = {"http://10.0.0.5", "http://10.0.0.5:80", "http://Host",
                    "http://host",     "http://10.0.0.5",    "http://host"};
    // The first of each exact byte match keeps its place; Host and host differ, as do the address
    // with and without :80.
    pelorant::dedup_addresses(list);
    EXPECT_EQ(list, (Strings{"http://10.0.0.5", "http://10.0.0.5:80", "http://Host", "http://host"}));
}

}  // namespace
