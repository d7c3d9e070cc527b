/*
 * Reads any bytes as a ping answer; a parsed answer is turned into a found server and serialized,
 * without checking any property.
 */
#include "src/search.hpp"
#include "tests/fuzz/fuzz_check.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (const auto answer = pelorant::read_ping_answer(fuzz::text(data, size))) {
        (void)pelorant::found_server_json(pelorant::make_found_server("http://h", *answer)).dump();
    }
    return 0;
}
