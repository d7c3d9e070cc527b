/*
 * Finds the WebView2 loader beside the running program, resolves its three functions into a
 * Runtime, and checks that an installed WebView2 runtime is no older than minimum_runtime_version.
 * Each failure goes through refuse, which shows the user a Spanish message box and returns an
 * English reason as the Result's failure. hresult_text formats the HRESULT failures.
 */
#include "shell/webview2/runtime.hpp"

#include <cstdio>

#include "lib/os/os_error.hpp"

namespace shell::webview2 {

namespace {

// The user sees why the client does not start, as nobody reads its error output on a pupil's computer.
lib::Failure<std::string> refuse(const std::wstring& shown, std::string reason) {
    MessageBoxW(nullptr, shown.c_str(), L"Pelorant", MB_OK | MB_ICONERROR);
    return lib::fail(std::move(reason));
}

}  // namespace

std::filesystem::path program_folder() {
    // Starts at MAX_PATH characters and doubles until the name fits, since GetModuleFileNameW
    // returns the buffer's full size when it truncates. A 300-character path gives 260 first, then
    // 300 in a 520 buffer, trimmed to 300.
    std::wstring path(MAX_PATH, L'\0');
    for (;;) {
        const DWORD length = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
        // Zero means the call failed; the empty path leaves the caller's loader path as a bare
        // file name.
        if (length == 0) return {};
        if (length < path.size()) {
            path.resize(length);
            break;
        }
        path.resize(path.size() * 2);
    }
    return std::filesystem::path(path).parent_path();
}

lib::Result<Runtime> load_runtime() {
    const std::filesystem::path loader = program_folder() / loader_file_name;
    // By full path, and its own dependencies from the system folder only.
    HMODULE module =
        LoadLibraryExW(loader.c_str(), nullptr, LOAD_LIBRARY_SEARCH_DLL_LOAD_DIR | LOAD_LIBRARY_SEARCH_SYSTEM32);
    if (module == nullptr) {
        const int error = static_cast<int>(GetLastError());
        return refuse(L"No se encuentra WebView2Loader.dll junto a pelorant.exe (" + loader.wstring() +
                          L").\n\nVuelva a instalar Pelorant.",
                      "WebView2Loader.dll cannot be loaded from " + lib::text::from_wide(loader.wstring()) + ": " +
                          lib::os::error_text(error));
    }
    Runtime runtime;
    runtime.create_environment = reinterpret_cast<Runtime::CreateEnvironment>(
        reinterpret_cast<void*>(GetProcAddress(module, "CreateCoreWebView2EnvironmentWithOptions")));
    runtime.get_version = reinterpret_cast<Runtime::GetVersion>(
        reinterpret_cast<void*>(GetProcAddress(module, "GetAvailableCoreWebView2BrowserVersionString")));
    runtime.compare_versions = reinterpret_cast<Runtime::CompareVersions>(
        reinterpret_cast<void*>(GetProcAddress(module, "CompareBrowserVersions")));
    if (!runtime.create_environment || !runtime.get_version || !runtime.compare_versions) {
        return refuse(
            L"El archivo WebView2Loader.dll junto a pelorant.exe no es válido.\n\nVuelva a instalar Pelorant.",
            "WebView2Loader.dll lacks the loader's functions");
    }

    TaskString version;
    // A null browser folder asks about the installed runtime. An empty version counts as none
    // installed, as a failed call does.
    const HRESULT found = runtime.get_version(nullptr, version.put());
    if (FAILED(found) || version.empty()) {
        return refuse(
            L"Microsoft Edge WebView2 Runtime no está instalado en este equipo y Pelorant lo necesita.\n\n"
            L"Instálelo (se descarga gratis de Microsoft) y vuelva a abrir Pelorant.",
            FAILED(found) ? hresult_text("no WebView2 runtime is installed", found)
                          : std::string("no WebView2 runtime is installed"));
    }
    int order = 0;
    // A negative order means the installed version sorts before the minimum, so 109.0.1518.78 is
    // refused while an equal version (order 0) passes.
    const HRESULT compared = runtime.compare_versions(version.wide().c_str(), minimum_runtime_version, &order);
    if (FAILED(compared) || order < 0) {
        return refuse(L"La versión de Microsoft Edge WebView2 Runtime instalada (" + version.wide() +
                          L") es demasiado antigua: Pelorant necesita la versión " + minimum_runtime_version +
                          L" o una más reciente.\n\nActualícela y vuelva a abrir Pelorant.",
                      "the WebView2 runtime " + version.utf8() + " is older than " +
                          lib::text::from_wide(minimum_runtime_version));
    }
    return runtime;
}

std::string hresult_text(const char* what, HRESULT result) {
    char code[16];
    // The cast lets %lX print a negative HRESULT as its unsigned bits, so E_FAIL shows as
    // 0x80004005.
    std::snprintf(code, sizeof code, "0x%08lX", static_cast<unsigned long>(result));
    return std::string(what) + ": HRESULT " + code;
}

}  // namespace shell::webview2
