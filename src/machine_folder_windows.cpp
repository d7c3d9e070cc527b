#include <windows.h>

#include "src/machine_folder.hpp"
// These build on windows.h.
#include <aclapi.h>
#include <sddl.h>

#include <string>
#include <system_error>

#include "lib/os/os_error.hpp"

namespace pelorant {

namespace {

// Owner Administrators; protected: SYSTEM and Administrators full control, Users read and execute, for the folder
// and everything in it.
constexpr const wchar_t* folder_rules = L"O:BAD:PAI(A;OICI;FA;;;SY)(A;OICI;FA;;;BA)(A;OICI;0x1200a9;;;BU)";

// An administrator may take a folder that a pupil owns and made unwritable to others: these two let them.
void enable_privilege(const wchar_t* name) {
    HANDLE token = nullptr;
    if (!OpenProcessToken(GetCurrentProcess(), TOKEN_ADJUST_PRIVILEGES | TOKEN_QUERY, &token)) return;
    TOKEN_PRIVILEGES privileges{};
    privileges.PrivilegeCount = 1;
    privileges.Privileges[0].Attributes = SE_PRIVILEGE_ENABLED;
    if (LookupPrivilegeValueW(nullptr, name, &privileges.Privileges[0].Luid)) {
        AdjustTokenPrivileges(token, FALSE, &privileges, 0, nullptr, nullptr);
    }
    CloseHandle(token);
}

lib::Failure<std::string> failure(const char* what, DWORD error) {
    return lib::fail(std::string(what) + ": " + lib::os::error_text(static_cast<int>(error)));
}

}  // namespace

lib::Status secure_machine_folder(const std::filesystem::path& folder) {
    enable_privilege(L"SeTakeOwnershipPrivilege");
    enable_privilege(L"SeRestorePrivilege");
    PSECURITY_DESCRIPTOR rules = nullptr;
    if (!ConvertStringSecurityDescriptorToSecurityDescriptorW(folder_rules, SDDL_REVISION_1, &rules, nullptr)) {
        return failure("cannot read the folder's rules", GetLastError());
    }
    PSID owner = nullptr;
    BOOL defaulted = FALSE;
    PACL list = nullptr;
    BOOL present = FALSE;
    GetSecurityDescriptorOwner(rules, &owner, &defaulted);
    GetSecurityDescriptorDacl(rules, &present, &list, &defaulted);
    std::wstring path = folder.wstring();
    DWORD error = SetNamedSecurityInfoW(
        path.data(), SE_FILE_OBJECT,
        OWNER_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION | PROTECTED_DACL_SECURITY_INFORMATION, owner, nullptr,
        list, nullptr);
    if (error != ERROR_SUCCESS) {
        LocalFree(rules);
        return failure("cannot set the owner and rules of the machine folder", error);
    }
    // Its files keep no rules of their own: the folder's alone, inherited, and the same owner.
    ACL inherited_only{};
    InitializeAcl(&inherited_only, sizeof inherited_only, ACL_REVISION);
    std::error_code listing;
    for (const auto& entry : std::filesystem::directory_iterator(folder, listing)) {
        std::wstring file = entry.path().wstring();
        error = SetNamedSecurityInfoW(
            file.data(), SE_FILE_OBJECT,
            OWNER_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION | UNPROTECTED_DACL_SECURITY_INFORMATION, owner,
            nullptr, &inherited_only, nullptr);
        if (error != ERROR_SUCCESS) break;
    }
    LocalFree(rules);
    if (error != ERROR_SUCCESS) return failure("cannot set the owner and rules of a file in the machine folder", error);
    if (listing) return lib::fail("cannot list the machine folder: " + listing.message());
    return {};
}

}  // namespace pelorant
