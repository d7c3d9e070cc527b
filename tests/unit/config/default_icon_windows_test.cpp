/*
 * Checks how the program's window icon is loaded from its own resources and turned into top-down
 * RGBA pixels. metrics hands load_icon_resource a forced SM_CXICON and SM_CYICON and passes every
 * other index on to GetSystemMetrics. icon_file_16px reads the 16-pixel image straight out of
 * icons/icon.ico as an independent expectation. TestIcon builds small in-memory icons from a
 * colour bitmap and a mask, so icon_pixels can be checked against known input.
 */
#include "config/default_icon_windows.hpp"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <iterator>

namespace {

// A fixed large-icon size in place of the system's.
pelorant::SystemMetric metrics(int cx, int cy) {
    // Only the two large-icon indexes are replaced, so the loader sees the system's real values
    // for every other metric.
    return [cx, cy](int index) { return index == SM_CXICON ? cx : index == SM_CYICON ? cy : GetSystemMetrics(index); };
}

// Copies four bytes into a uint32_t in host byte order, which matches the little-endian fields of
// an ICO file on Windows.
std::uint32_t read32(const std::string& bytes, std::size_t at) {
    std::uint32_t value = 0;
    std::memcpy(&value, bytes.data() + at, 4);
    return value;
}

// The RGBA pixels of the 16-pixel image of icons/icon.ico, a 32-bit bitmap stored bottom-up as BGRA.
std::string icon_file_16px() {
    std::ifstream file(PELORANT_SOURCE_DIR "/icons/icon.ico", std::ios::binary);
    const std::string ico((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    // The ICO header is two reserved bytes, a two-byte type and a two-byte image count; only the
    // count's low byte at offset 4 is read.
    const std::size_t count = static_cast<unsigned char>(ico.at(4));
    for (std::size_t i = 0; i < count; ++i) {
        // Directory entries are 16 bytes each and follow the 6-byte header; an entry's first byte
        // is the image width.
        const std::size_t entry = 6 + 16 * i;
        if (static_cast<unsigned char>(ico.at(entry)) != 16) continue;
        // Bytes 12 to 15 of an entry hold the file offset of the image data.
        const std::size_t image = read32(ico, entry + 12);
        // The image data starts with a bitmap header whose first field is its own size, so the
        // pixels follow right after it.
        const std::size_t pixels = image + read32(ico, image);  // after the bitmap header
        std::string rgba;
        // Rows are stored bottom-up, so going from row 15 down to 0 yields rows top-down; swapping
        // blue and red turns each BGRA pixel into RGBA.
        for (int row = 15; row >= 0; --row) {
            for (int column = 0; column < 16; ++column) {
                const std::string_view bgra(ico.data() + pixels + (row * 16 + column) * 4, 4);
                rgba += {bgra[2], bgra[1], bgra[0], bgra[3]};
            }
        }
        return rgba;
    }
    // Without a 16-pixel entry the result is empty, and the caller's size assertion fails.
    return {};
}

// An icon made of a 32-bit colour bitmap and a 1-bit mask (rows padded to 16 bits), or of the mask alone, which
// makes a monochrome icon.
class TestIcon {
public:
    // Both bitmaps are deleted right after CreateIconIndirect, which keeps its own copies; with
    // colours null only the mask goes in, giving a monochrome icon.
    TestIcon(int width, int height, const void* colours, int mask_height, const void* mask) {
        HBITMAP mask_bitmap = CreateBitmap(width, mask_height, 1, 1, mask);
        HBITMAP colour_bitmap = colours ? CreateBitmap(width, height, 1, 32, colours) : nullptr;
        ICONINFO info{TRUE, 0, 0, mask_bitmap, colour_bitmap};
        handle_ = CreateIconIndirect(&info);
        DeleteObject(mask_bitmap);
        if (colour_bitmap) DeleteObject(colour_bitmap);
    }
    ~TestIcon() {
        if (handle_) DestroyIcon(handle_);
    }
    HICON get() const { return handle_; }

private:
    // Stays null when CreateIconIndirect fails; tests assert on get() before use, and the
    // destructor skips a null handle.
    HICON handle_ = nullptr;
};

TEST(DefaultWindowIcon, IsTheProgramsIconAtTheSystemsLargeIconSize) {
    const auto icon = pelorant::load_default_window_icon();
    ASSERT_TRUE(icon.has_value());
    // The expected side is icon_side of the real metric, because icon_side changes values of zero
    // or below.
    EXPECT_EQ(icon->width, pelorant::icon_side(GetSystemMetrics(SM_CXICON)));
    EXPECT_EQ(icon->height, pelorant::icon_side(GetSystemMetrics(SM_CYICON)));
    EXPECT_EQ(icon->pixels.size(), std::size_t{icon->width} * icon->height * 4);
}

TEST(DefaultWindowIcon, AtSixteenPixelsIsTheIconFilesSixteenPixelImage) {
    const auto icon = pelorant::load_icon_resource(GetModuleHandleW(nullptr), metrics(16, 16));
    ASSERT_TRUE(icon) << icon.error();
    const std::string expected = icon_file_16px();
    ASSERT_EQ(expected.size(), 16u * 16 * 4);
    EXPECT_TRUE(icon->pixels == expected) << "rows from the top, red first, the file's own alpha";
}

// Each direction is mapped on its own: a width of -4 becomes 32 while the height of 24 stays, and
// a height of 0 becomes 32 beside a width of 64.
TEST(DefaultWindowIcon, FollowsForcedMetricsAndTurnsZeroOrBelowInto32) {
    const struct {
        int cx, cy;
        std::uint32_t width, height;
        const char* reason;
    } cases[] = {
        {48, 48, 48, 48, "an image of the group"},
        {40, 40, 40, 40, "a size the system scales to"},
        {256, 256, 256, 256, "the largest image"},
        {0, 0, 32, 32, "zero in both directions"},
        {-4, 24, 32, 24, "each direction on its own: the width"},
        {64, 0, 64, 32, "each direction on its own: the height"},
    };
    for (const auto& c : cases) {
        const auto icon = pelorant::load_icon_resource(GetModuleHandleW(nullptr), metrics(c.cx, c.cy));
        ASSERT_TRUE(icon) << c.reason << ": " << icon.error();
        EXPECT_EQ(icon->width, c.width) << c.reason;
        EXPECT_EQ(icon->height, c.height) << c.reason;
        EXPECT_EQ(icon->pixels.size(), std::size_t{c.width} * c.height * 4) << c.reason;
    }
}

TEST(DefaultWindowIcon, AModuleWithoutTheIconResourceGivesNone) {
    // The lookup runs against another loaded module in place of the program's, where the program's
    // icon resource is not found, and no icon comes back.
    const auto icon = pelorant::load_icon_resource(GetModuleHandleW(L"kernel32.dll"), metrics(32, 32));
    EXPECT_FALSE(icon);
}

TEST(IconPixels, TakesAlphaFromTheMaskWhenTheColoursHaveNone) {
    // Blue, green, red and white pixels without alpha; the mask's first row is clear, its second set.
    const std::uint32_t colours[4] = {0x000000FF, 0x0000FF00, 0x00FF0000, 0x00FFFFFF};
    const unsigned char mask[2][2] = {{0x00, 0x00}, {0xC0, 0x00}};
    const TestIcon icon(2, 2, colours, 2, mask);
    ASSERT_NE(icon.get(), nullptr);
    // The icon is asked for at the 2-by-2 size it was built with.
    const auto image = pelorant::icon_pixels(icon.get(), 2, 2);
    ASSERT_TRUE(image) << image.error();
    const std::string expected{
        '\x00', '\x00', '\xFF', '\xFF', '\x00', '\xFF', '\x00', '\xFF',  // opaque where the mask is clear
        '\xFF', '\x00', '\x00', '\x00', '\xFF', '\xFF', '\xFF', '\x00',  // transparent where it is set
    };
    EXPECT_TRUE(image->pixels == expected);
}

TEST(IconPixels, KeepsTheColoursOwnAlpha) {
    const std::uint32_t colours[1] = {0x80102030};
    const unsigned char mask[1][2] = {{0x80, 0x00}};
    const TestIcon icon(1, 1, colours, 1, mask);
    ASSERT_NE(icon.get(), nullptr);
    const auto image = pelorant::icon_pixels(icon.get(), 1, 1);
    ASSERT_TRUE(image) << image.error();
    // The mask is ignored here: the colour's own alpha is kept, and its bytes are only reordered
    // from BGRA to RGBA.
    EXPECT_TRUE(image->pixels == std::string("\x10\x20\x30\x80", 4));
}

TEST(IconPixels, RefusesAMonochromeIcon) {
    // A monochrome icon's mask holds the AND mask above the XOR mask.
    const unsigned char mask[4][2] = {};
    // A mask height of 4 for a 2-by-2 icon with no colour bitmap is the stacked AND and XOR layout
    // of a monochrome icon.
    const TestIcon icon(2, 2, nullptr, 4, mask);
    ASSERT_NE(icon.get(), nullptr);
    EXPECT_FALSE(pelorant::icon_pixels(icon.get(), 2, 2));
}

}  // namespace
