// Run by the installers with the machine's rights: makes %ProgramData%\Pelorant, where the kiosk record and the
// machine-wide server address live, with rules of its own (users read only), also when it exists already, made by
// an older version or by a pupil. Ends with 0 when the folder is in place, 1 when it cannot be.
#include <windows.h>
// These build on windows.h.
#include <knownfolders.h>
#include <shlobj.h>

#include <filesystem>
#include <system_error>

#include "src/machine_folder.hpp"

int main() {
    PWSTR program_data = nullptr;
    if (FAILED(SHGetKnownFolderPath(FOLDERID_ProgramData, 0, nullptr, &program_data))) return 1;
    const std::filesystem::path folder = std::filesystem::path(program_data) / L"Pelorant";
    CoTaskMemFree(program_data);
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    if (error) return 1;
    return pelorant::secure_machine_folder(folder) ? 0 : 1;
}
