#include "lib/zip/zip.hpp"
#include "lib/zip/zip_reader.hpp"

namespace lib::zip {

// No zip library is built for Windows here: the strict reader, checked against libzip by a fuzz target, reads.
Result<std::vector<Entry>> read_archive(std::string_view archive, const Limits& limits) {
    return read_strict(archive, limits);
}

}  // namespace lib::zip
