#include "config/default_icon_windows.hpp"

#include <string>
#include <utility>

#include "lib/os/os_error.hpp"

namespace pelorant {

namespace {

std::string last_error(const char* call) {
    return std::string(call) + " failed: " + lib::os::error_text(static_cast<int>(GetLastError()));
}

// Deletes a GDI object (the icon's bitmaps, a device context) when it goes out of scope.
struct Bitmap {
    HBITMAP handle = nullptr;
    ~Bitmap() {
        if (handle != nullptr) DeleteObject(handle);
    }
};

struct MemoryDc {
    HDC handle = CreateCompatibleDC(nullptr);
    ~MemoryDc() {
        if (handle != nullptr) DeleteDC(handle);
    }
};

struct Icon {
    HICON handle = nullptr;
    ~Icon() {
        if (handle != nullptr) DestroyIcon(handle);
    }
};

lib::Result<std::string> read_bitmap(HDC dc, HBITMAP bitmap, std::uint32_t width, std::uint32_t height) {
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = static_cast<LONG>(width);
    // A negative height asks for the rows from the top.
    info.bmiHeader.biHeight = -static_cast<LONG>(height);
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    std::string pixels(std::size_t{width} * height * 4, '\0');
    const int rows = GetDIBits(dc, bitmap, 0, height, pixels.data(), &info, DIB_RGB_COLORS);
    if (rows != static_cast<int>(height)) return lib::fail(last_error("GetDIBits"));
    return pixels;
}

}  // namespace

std::uint32_t icon_side(int metric) { return metric > 0 ? static_cast<std::uint32_t>(metric) : 32; }

lib::Result<shell::RgbaImage> icon_pixels(HICON icon, std::uint32_t width, std::uint32_t height) {
    ICONINFO info{};
    if (!GetIconInfo(icon, &info)) return lib::fail(last_error("GetIconInfo"));
    // GetIconInfo hands over copies of both bitmaps, which are ours to delete.
    const Bitmap colour{info.hbmColor};
    const Bitmap mask{info.hbmMask};
    if (colour.handle == nullptr) return lib::fail("the icon is monochrome");
    const MemoryDc dc;
    if (dc.handle == nullptr) return lib::fail(last_error("CreateCompatibleDC"));
    auto pixels = read_bitmap(dc.handle, colour.handle, width, height);
    if (!pixels) return lib::fail(std::move(pixels).error());
    auto mask_pixels = read_bitmap(dc.handle, mask.handle, width, height);
    if (!mask_pixels) return lib::fail(std::move(mask_pixels).error());

    std::string& bytes = *pixels;
    bool has_alpha = false;
    for (std::size_t i = 3; i < bytes.size() && !has_alpha; i += 4) has_alpha = bytes[i] != 0;
    // An icon without alpha is opaque wherever its mask is clear.
    if (!has_alpha) {
        for (std::size_t i = 0; i < bytes.size(); i += 4) bytes[i + 3] = (*mask_pixels)[i] == 0 ? '\xFF' : '\0';
    }
    for (std::size_t i = 0; i < bytes.size(); i += 4) std::swap(bytes[i], bytes[i + 2]);
    return shell::RgbaImage{std::move(bytes), width, height};
}

lib::Result<shell::RgbaImage> load_icon_resource(HMODULE module, const SystemMetric& metric) {
    const std::uint32_t width = icon_side(metric(SM_CXICON));
    const std::uint32_t height = icon_side(metric(SM_CYICON));
    // The system picks the best-fitting image of the group and scales it to the size asked for.
    const Icon icon{static_cast<HICON>(LoadImageW(module, MAKEINTRESOURCEW(icon_resource_id), IMAGE_ICON,
                                                  static_cast<int>(width), static_cast<int>(height), LR_DEFAULTCOLOR))};
    if (icon.handle == nullptr) return lib::fail(last_error("LoadImageW"));
    return icon_pixels(icon.handle, width, height);
}

std::optional<shell::RgbaImage> load_default_window_icon() {
    // A failure only means no icon: the window then keeps the system's. The client writes no log, so the reason
    // goes nowhere.
    auto icon = load_icon_resource(GetModuleHandleW(nullptr), GetSystemMetrics);
    if (!icon) return std::nullopt;
    return std::move(icon).value();
}

}  // namespace pelorant
