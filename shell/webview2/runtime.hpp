#pragma once

#include <filesystem>
#include <string>

#include "lib/result.hpp"
#include "shell/webview2/com.hpp"

namespace shell::webview2 {

// The oldest WebView2 runtime with every interface the client uses: custom scheme registration
// (ICoreWebView2EnvironmentOptions4) is the newest of them.
inline constexpr const wchar_t* minimum_runtime_version = L"110.0.1587.40";

// The loader's file name, beside the program file.
inline constexpr const wchar_t* loader_file_name = L"WebView2Loader.dll";

// The WebView2 loader, loaded by its full path from the program's folder (never from the search path), and
// its three functions.
struct Runtime {
    using CreateEnvironment = HRESULT(STDAPICALLTYPE*)(PCWSTR browser_folder, PCWSTR user_data_folder,
                                                       ICoreWebView2EnvironmentOptions* options,
                                                       ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler*);
    using GetVersion = HRESULT(STDAPICALLTYPE*)(PCWSTR browser_folder, LPWSTR* version);
    using CompareVersions = HRESULT(STDAPICALLTYPE*)(PCWSTR first, PCWSTR second, int* result);

    CreateEnvironment create_environment = nullptr;
    GetVersion get_version = nullptr;
    CompareVersions compare_versions = nullptr;
};

// The loader and an installed runtime at least as new as the minimum. A failure shows the user why in a
// message box (in Spanish, naming what is missing) and comes back as the reason for start-up's failure.
lib::Result<Runtime> load_runtime();

// The program file's folder.
std::filesystem::path program_folder();

}  // namespace shell::webview2
