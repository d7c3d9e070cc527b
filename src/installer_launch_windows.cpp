/*
 * Implements the installer launcher on Windows. The msiexec path comes from SYSTEMROOT. Each start
 * goes through ShellExecuteW, with COM set up around that one call. The machine-install check
 * reads the process token's Administrators membership and its elevation type. ShellExecuteW
 * answers of 32 or below become text through shell_execute_failure, and
 * platform_installer_launcher hands one instance to every caller.
 */
#include "src/installer_launch_windows.hpp"

#include <windows.h>
// These build on windows.h.
#include <objbase.h>
#include <shellapi.h>

#include "lib/os/environment.hpp"
#include "lib/os/os_error.hpp"
#include "lib/os/wide_windows.hpp"

namespace pelorant {

namespace {

class WindowsLauncher : public InstallerLauncher {
public:
    std::string msiexec_program() const override {
        const auto root = lib::os::environment_variable("SYSTEMROOT");
        return pelorant::msiexec_program(root ? root->c_str() : nullptr, '\\');
    }

    lib::Status start(const std::string& program, const std::string& parameters) const override {
        // ShellExecuteW may hand the start to shell extensions, which need COM on the calling thread.
        const HRESULT com = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE);
        // ShellExecuteW returns an HINSTANCE that only carries a status code; read as an integer,
        // any value above 32 means the start succeeded.
        const auto answer = reinterpret_cast<std::intptr_t>(
            ShellExecuteW(nullptr, L"open", lib::text::to_wide(program).c_str(), lib::text::to_wide(parameters).c_str(),
                          nullptr, SW_SHOWNORMAL));
        // Only a successful CoInitializeEx is balanced, S_FALSE included; a thread already in
        // another apartment fails the call and must not be uninitialised.
        if (SUCCEEDED(com)) CoUninitialize();
        if (answer > 32) return {};
        return lib::fail(shell_execute_failure(answer));
    }

    bool can_install_for_machine() const override {
        // An administrator already (elevated, or with the consent prompt off): the packages install.
        BYTE administrators[SECURITY_MAX_SID_SIZE];
        DWORD size = sizeof administrators;
        BOOL member = FALSE;
        // The check uses the caller's effective token, so a filtered administrator token is not
        // counted as a member and falls through to the elevation type.
        if (CreateWellKnownSid(WinBuiltinAdministratorsSid, nullptr, administrators, &size) &&
            CheckTokenMembership(nullptr, administrators, &member) && member) {
            return true;
        }
        // An administrator's filtered token: Windows asks them to consent, and they can.
        HANDLE token = nullptr;
        if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token)) return false;
        TOKEN_ELEVATION_TYPE type = TokenElevationTypeDefault;
        DWORD length = 0;
        // A default type means there is no split token, so an account that is not an administrator
        // returns false here.
        const bool limited = GetTokenInformation(token, TokenElevationType, &type, sizeof type, &length) &&
                             type == TokenElevationTypeLimited;
        CloseHandle(token);
        // Anyone else could only type an administrator's credentials, which a pupil has not.
        return limited;
    }
};

}  // namespace

std::string shell_execute_failure(std::intptr_t answer) {
    switch (answer) {
        case 0:
            return "the system is out of memory or resources";
        case ERROR_FILE_NOT_FOUND:
        case ERROR_PATH_NOT_FOUND:
        case ERROR_ACCESS_DENIED:
        case ERROR_NOT_ENOUGH_MEMORY:
        case ERROR_BAD_FORMAT:
            // These answers share their values with the Win32 error codes, so the system's own
            // text describes them.
            return lib::os::error_text(static_cast<int>(answer));
        case SE_ERR_SHARE:
            return "a sharing violation occurred";
        case SE_ERR_ASSOCINCOMPLETE:
        case SE_ERR_NOASSOC:
            return "no application is associated with the installer";
        case SE_ERR_DDETIMEOUT:
        case SE_ERR_DDEFAIL:
        case SE_ERR_DDEBUSY:
            return "the DDE transaction failed";
        case SE_ERR_DLLNOTFOUND:
            return "the specified DLL was not found";
        default:
            return "ShellExecuteW failed with code " + std::to_string(answer);
    }
}

const InstallerLauncher& platform_installer_launcher() {
    static const WindowsLauncher launcher;
    return launcher;
}

}  // namespace pelorant
