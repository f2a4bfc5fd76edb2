/*
 * Checks how a download gets its file extension from its content and how the table behind that
 * choice is built. `downloadTarget` is given a path, the body and a table, and its results depend
 * on the type recognised in the body and the extensions listed for that type. The table comes from
 * a literal, from `builtinExtensionTable`, or from the builtin one extended by `addMimeTypes`; the
 * last test passes no table and so uses the default.
 */
#include <gtest/gtest.h>

#include <sstream>

#include "http/mime.hpp"

namespace zem::http {
namespace {

const std::string kPdf = "%PDF-1.4\n...";

// The comparison is case-sensitive, so `report.PDF` becomes `report.PDF.pdf`. A foreign ending
// such as `.v1` is kept and extended, and a dot in a directory name does not count. `notes` stays
// as it is because plain text has no entry in this table.
TEST(DownloadTarget, AppendsTheFirstKnownExtensionWhenThePathLacksOne) {
    const ExtensionTable pdfOnly{{"application/pdf", {".pdf"}}};
    struct Case {
        std::string path;
        std::string body;
        std::string want;
    };
    const Case cases[] = {
        {"report.pdf", kPdf, "report.pdf"},
        {"report", kPdf, "report.pdf"},
        {"report.PDF", kPdf, "report.PDF.pdf"},
        {"out.v1", kPdf, "out.v1.pdf"},
        {"notes", "just some words", "notes"},
        {"dir.v2/report", kPdf, "dir.v2/report.pdf"},
        {"dir/.pdf", kPdf, "dir/.pdf"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(downloadTarget(c.path, c.body, pdfOnly), c.want);
    }
}

TEST(DownloadTarget, ComparesAgainstEveryKnownExtension) {
    const ExtensionTable table = builtinExtensionTable();
    const std::string jpeg = "\xFF\xD8\xFF\xE0";
    EXPECT_EQ(downloadTarget("photo.jpg", jpeg, table), "photo.jpg");
    EXPECT_EQ(downloadTarget("photo.jpeg", jpeg, table), "photo.jpeg");
    // Of several known extensions the first in sorted order is appended: `.jpeg` precedes `.jpg`,
    // and `.htm` precedes `.html`.
    EXPECT_EQ(downloadTarget("photo", jpeg, table), "photo.jpeg");
    EXPECT_EQ(downloadTarget("page", "<html><body>", table), "page.htm");
}

TEST(ExtensionTable, BuiltinEntriesAreExtendedByMimeTypes) {
    ExtensionTable table = builtinExtensionTable();
    std::istringstream mimeTypes(
        "# comment line\n"
        "image/jpeg\t\tjpeg jpg jpe JFIF\n"
        "text/plain\t\ttxt text # trailing comment\n"
        "application/x-empty\n"
        "Application/X-Upper  UP\n");
    addMimeTypes(table, mimeTypes);
    // New extensions merge with the builtin ones: `JFIF` is folded to lower case, `jpeg` and `jpg`
    // are not doubled, and the result is sorted.
    EXPECT_EQ(extensionsByType("image/jpeg", table), (std::vector<std::string>{".jfif", ".jpe", ".jpeg", ".jpg"}));
    // Parameters after the semicolon are ignored in the lookup, and words behind `#` did not
    // become extensions.
    EXPECT_EQ(extensionsByType("text/plain; charset=utf-8", table), (std::vector<std::string>{".text", ".txt"}));
    EXPECT_EQ(extensionsByType("application/x-upper", table), (std::vector<std::string>{".up"}));
    EXPECT_TRUE(extensionsByType("application/x-empty", table).empty());
    EXPECT_EQ(extensionsByType("text/html", table), (std::vector<std::string>{".htm", ".html"}));
    EXPECT_TRUE(extensionsByType("application/unknown", table).empty());
}

TEST(ExtensionTable, SystemTableHoldsTheBuiltinTypes) {
    const std::pair<std::string, std::string> required[] = {
        {"application/pdf", ".pdf"},   {"image/png", ".png"},        {"image/jpeg", ".jpeg"},
        {"image/jpeg", ".jpg"},        {"image/gif", ".gif"},        {"image/webp", ".webp"},
        {"image/avif", ".avif"},       {"image/svg+xml", ".svg"},    {"application/json", ".json"},
        {"text/html", ".htm"},         {"text/html", ".html"},       {"text/xml", ".xml"},
        {"text/css", ".css"},          {"text/javascript", ".js"},   {"text/javascript", ".mjs"},
        {"application/wasm", ".wasm"},
    };
    for (const auto& [type, ext] : required) {
        SCOPED_TRACE(type + " " + ext);
        auto exts = extensionsByType(type);
        // Membership is tested rather than equality, so a table with additional extensions for a
        // type still passes.
        EXPECT_NE(std::find(exts.begin(), exts.end(), ext), exts.end());
        EXPECT_TRUE(std::is_sorted(exts.begin(), exts.end()));
    }
    EXPECT_EQ(extensionsByType("application/pdf").front(), ".pdf");
}

}  // namespace
}  // namespace zem::http
