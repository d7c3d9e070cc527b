#pragma once

#include <filesystem>
#include <string_view>

#include "lib/result.hpp"

namespace lib::zip {

// Extracts every entry of the archive, folders included, into an existing folder. An archive with an entry
// whose name is absolute or climbs out of the folder is refused before anything is written. Failure texts
// are the zip reader's messages, or OS error texts for the files written.
Status extract(std::string_view archive, const std::filesystem::path& folder);

}  // namespace lib::zip
