// The owner and rules of a file or folder as SDDL text, for the tests: "sddl get PATH" prints them, "sddl set PATH
// TEXT" gives the path that owner and those rules (protected when TEXT says P), as a pupil's program could for a
// folder it made.
#include <windows.h>
// These build on windows.h.
#include <aclapi.h>
#include <sddl.h>

#include <cstdio>
#include <cwchar>

int wmain(int argc, wchar_t** argv) {
    if (argc == 3 && std::wcscmp(argv[1], L"get") == 0) {
        PSECURITY_DESCRIPTOR descriptor = nullptr;
        const DWORD error =
            GetNamedSecurityInfoW(argv[2], SE_FILE_OBJECT, OWNER_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION,
                                  nullptr, nullptr, nullptr, nullptr, &descriptor);
        if (error != ERROR_SUCCESS) return static_cast<int>(error);
        LPWSTR text = nullptr;
        if (!ConvertSecurityDescriptorToStringSecurityDescriptorW(
                descriptor, SDDL_REVISION_1, OWNER_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION, &text, nullptr)) {
            return 1;
        }
        std::wprintf(L"%ls\n", text);
        return 0;
    }
    if (argc == 4 && std::wcscmp(argv[1], L"set") == 0) {
        PSECURITY_DESCRIPTOR descriptor = nullptr;
        if (!ConvertStringSecurityDescriptorToSecurityDescriptorW(argv[3], SDDL_REVISION_1, &descriptor, nullptr)) {
            return 1;
        }
        PSID owner = nullptr;
        PACL list = nullptr;
        BOOL present = FALSE;
        BOOL defaulted = FALSE;
        SECURITY_DESCRIPTOR_CONTROL control = 0;
        DWORD revision = 0;
        GetSecurityDescriptorOwner(descriptor, &owner, &defaulted);
        GetSecurityDescriptorDacl(descriptor, &present, &list, &defaulted);
        GetSecurityDescriptorControl(descriptor, &control, &revision);
        const SECURITY_INFORMATION what = OWNER_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION |
                                          ((control & SE_DACL_PROTECTED) ? PROTECTED_DACL_SECURITY_INFORMATION
                                                                         : UNPROTECTED_DACL_SECURITY_INFORMATION);
        return static_cast<int>(SetNamedSecurityInfoW(argv[2], SE_FILE_OBJECT, what, owner, nullptr, list, nullptr));
    }
    return 2;
}
