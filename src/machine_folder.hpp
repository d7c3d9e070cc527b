#pragma once

#include <filesystem>

#include "lib/result.hpp"

namespace pelorant {

// The machine-wide folder (ProgramData/Pelorant) as only administrators may change it: on Windows owned by the
// Administrators group, SYSTEM and Administrators with full control, users with reading only, nothing inherited
// from ProgramData (whose rules let any user create files); its files take the owner and the folder's rules too,
// also where an older version or a pupil made them. The folder must exist. Nothing to do on Linux, where the
// folder's place is the system's to guard.
lib::Status secure_machine_folder(const std::filesystem::path& folder);

}  // namespace pelorant
