#include "config/update_key.hpp"

namespace pelorant {

namespace {

#if PELORANT_TEST_UPDATE_KEY
// tests/fixtures/update_test_key.pub: the tests sign their installers with its secret half, which is public.
constexpr std::string_view key =
    "dW50cnVzdGVkIGNvbW1lbnQ6IG1pbmlzaWduIHB1YmxpYyBrZXkgNDQ2ODg5REI3NkZBNjlFNApSV1RrYWZwMjI0bG9SSS9oeThuREpjSlJFSDNzcE"
    "Fw"
    "blV3VGtBYUdsc2lBSkttVmJ5WE1CQkJ6aQo=";
#else
// The release key. Its secret half is kept by the release owner, never in the repository.
constexpr std::string_view key =
    "dW50cnVzdGVkIGNvbW1lbnQ6IG1pbmlzaWduIHB1YmxpYyBrZXkgQjNCQTVFNTk4MkRBQjc5RgpSV1NmdDlxQ1dWNjZzeDgwQnl3WHFqYVIwcGN1SE"
    "d5"
    "c1AvVkhKRGZYblBhTEZ3aXhMUHdrVXRqaQo=";
#endif

}  // namespace

std::string_view update_public_key() { return key; }

}  // namespace pelorant
