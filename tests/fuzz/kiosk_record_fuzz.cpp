#include "lib/text/utf8.hpp"
#include "src/kiosk.hpp"
#include "tests/fuzz/fuzz_check.hpp"

// The content of a kiosk file. Checking a password against a record is not run here: its hash is iterated
// on purpose, which would leave the fuzzer a few runs a second.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto record = pelorant::parse_kiosk_record(fuzz::text(data, size));
    if (!record) return 0;
    fuzz::check(record->find('$') != std::string::npos, "a record holds a '$'");
    fuzz::check(lib::text::is_valid_utf8(*record), "a record is UTF-8");
    fuzz::check(pelorant::parse_kiosk_record(*record) == record, "a record reads back as itself");
    return 0;
}
