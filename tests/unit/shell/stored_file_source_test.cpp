/*
 * Checks shell::StoredFileSource over a small table of compressed files, and serve_local_origin,
 * content_type_for and local_origin_address from the local origin. get returns decompressed text
 * or nullopt, while read separates a corrupt stream, which is an error, from a missing path, which
 * is ok but empty. The real embedded UI is checked to decompress in full.
 */
#include "shell/stored_file_source.hpp"

#include <gtest/gtest.h>

#include "shell/local_origin.hpp"
#include "tests/support/stored_stream.hpp"

namespace {

// The table points straight into these strings' bytes, and both strings live for the whole run.
const unsigned char* bytes_of(const std::string& text) { return reinterpret_cast<const unsigned char*>(text.data()); }

// "hola" stored as the build stores it, and the same cut short.
const std::string hola = stored_stream("hola");
// The first half of a valid stream serves as a truncated stream.
const std::string broken = hola.substr(0, hola.size() / 2);

const shell::EmbeddedFile table[] = {
    {"/index.html", bytes_of(hola), hola.size()},
    {"/fonts/a.woff2", bytes_of(hola), hola.size()},
    {"/broken.js", bytes_of(broken), broken.size()},
};
// The count 3 matches the table, and the hash string is what script_hashes gives back.
const shell::EmbeddedFiles files{table, 3, "c2NyaXB0LWhhc2g="};

TEST(StoredFileSource, DecompressesFilesByTheirKey) {
    shell::StoredFileSource source(files);
    EXPECT_EQ(source.get("/index.html"), "hola");
    EXPECT_EQ(source.get("/fonts/a.woff2"), "hola");
    // Keys match exactly, so a path without its leading slash is not found.
    EXPECT_EQ(source.get("index.html"), std::nullopt);
    EXPECT_EQ(source.get("/missing"), std::nullopt);
    // Paths come back in table order.
    EXPECT_EQ(source.paths(), (std::vector<std::string>{"/index.html", "/fonts/a.woff2", "/broken.js"}));
    EXPECT_EQ(source.script_hashes("/index.html"), std::vector<std::string>{"c2NyaXB0LWhhc2g="});
}

TEST(StoredFileSource, TellsACorruptStreamFromAMissingFile) {
    shell::StoredFileSource source(files);
    // The error carries the path in front and the decompressor's reason at the end.
    auto corrupt = source.read("/broken.js");
    ASSERT_FALSE(corrupt.ok());
    EXPECT_TRUE(corrupt.error().starts_with("stored file /broken.js: ")) << corrupt.error();
    EXPECT_TRUE(corrupt.error().ends_with(": truncated stream")) << corrupt.error();
    // get folds both a corrupt stream and a missing file into nullopt.
    EXPECT_EQ(source.get("/broken.js"), std::nullopt);
    auto missing = source.read("/nothing");
    ASSERT_TRUE(missing.ok());
    EXPECT_EQ(*missing, std::nullopt);
}

TEST(StoredFileSource, EmbedsTheLocalScreen) {
    // The real embedded screen must hold an index page, and every stored path must start with '/'
    // and decompress without error.
    shell::StoredFileSource source(shell::embedded_ui_files());
    auto page = source.get("/index.html");
    ASSERT_TRUE(page.has_value());
    EXPECT_NE(page->find("<!doctype html>"), std::string::npos);
    for (const auto& path : source.paths()) {
        EXPECT_EQ(path.front(), '/') << path;
        EXPECT_TRUE(source.read(path).ok()) << path;
    }
}

TEST(ServeLocalOrigin, ServesStoredFilesForTheLocalHostOnly) {
    shell::StoredFileSource source(files);
    const struct {
        std::string host;
        std::string path;
        int status;
        std::string type;
        const char* reason;
    } cases[] = {
        {"pelorant.invalid", "/index.html", 200, "text/html; charset=utf-8", "a stored page"},
        {"pelorant.invalid", "/fonts/a.woff2", 200, "font/woff2", "a stored font"},
        {"pelorant.invalid", "/nope.html", 404, "text/plain; charset=utf-8", "a path that is not stored"},
        {"pelorant.invalid", "/", 404, "text/plain; charset=utf-8", "the root is no stored file"},
        {"pelorant.invalid", "/broken.js", 404, "text/plain; charset=utf-8", "a corrupt stream is not served"},
        {"other.invalid", "/index.html", 404, "text/plain; charset=utf-8", "another host"},
        {"PELORANT.INVALID", "/index.html", 404, "text/plain; charset=utf-8", "the host is compared exactly"},
        {"", "/index.html", 404, "text/plain; charset=utf-8", "no host"},
    };
    for (const auto& c : cases) {
        const auto response = shell::serve_local_origin(source, c.host, c.path);
        EXPECT_EQ(response.status, c.status) << c.reason;
        EXPECT_EQ(response.content_type, c.type) << c.reason;
        // Only served responses have their body checked.
        if (c.status == 200) {
            EXPECT_EQ(response.body, "hola") << c.reason;
        }
    }
}

TEST(ContentTypeFor, NamesTheLocalScreensKinds) {
    const struct {
        const char* path;
        const char* type;
    } cases[] = {
        {"/index.html", "text/html; charset=utf-8"},
        {"/app.js", "text/javascript; charset=utf-8"},
        {"/style.css", "text/css; charset=utf-8"},
        {"/icono.svg", "image/svg+xml"},
        {"/fonts/x.woff2", "font/woff2"},
        {"/fonts/LICENSE-x.txt", "text/plain; charset=utf-8"},
        {"/icons/32x32.png", "image/png"},
        {"/favicon.ICO", "image/x-icon"},
        {"/fonts.d/README", "application/octet-stream"},
        {"/noextension", "application/octet-stream"},
    };
    for (const auto& c : cases) EXPECT_EQ(shell::content_type_for(c.path), c.type) << c.path;
}

}  // namespace

TEST(LocalOriginAddress, PutsPathsOfTheLocalScreenAtTheLocalOrigin) {
    const std::pair<const char*, const char*> cases[] = {
        {"index.html", "pelorant://pelorant.invalid/index.html"},
        {"/index.html?cambiar=1", "pelorant://pelorant.invalid/index.html?cambiar=1"},
        {"//index.html", "pelorant://pelorant.invalid/index.html"},
        {"", "pelorant://pelorant.invalid/"},
        {"http://pelorant/", "http://pelorant/"},
        {"pelorant://pelorant.invalid/a.css", "pelorant://pelorant.invalid/a.css"},
        {"about:blank", "about:blank"},
        {"data:text/html,x", "data:text/html,x"},
    };
    for (const auto& [url, address] : cases) EXPECT_EQ(shell::local_origin_address(url), address) << url;
}
