/*
 * Checks that `sniffContentType` derives a MIME type from the leading bytes of the data alone. One
 * table covers binary signatures, markup, byte order marks and the fallbacks to plain text or
 * `application/octet-stream`; the second test fixes how far into the data the function looks.
 */
#include <gtest/gtest.h>

#include "http/sniff.hpp"

namespace zem::http {
namespace {

using namespace std::string_literals;

TEST(SniffContentType, RecognisesSignatures) {
    // The `s` suffix keeps embedded NUL bytes, where a plain literal would end at the first. Some
    // literals are split because a hex escape swallows following hex digits, such as the `f` of
    // `ftyp`. An MP4 box starts with its big-endian size: 0x18 is 24, the full length of those
    // samples, while 0x19 is 25, no multiple of four, and is refused. `<html` lacks the byte that
    // ends a tag and so counts as text. Escape (0x1B) is allowed in text, 0x01 is not.
    const std::pair<std::string, std::string> cases[] = {
        {"%PDF-1.7\n%\xE2\xE3\xCF\xD3\n"s, "application/pdf"},
        {"\x89PNG\r\n\x1A\n\0\0\0\rIHDR"s, "image/png"},
        {"\xFF\xD8\xFF\xE0\0\x10JFIF"s, "image/jpeg"},
        {"GIF89a\x01\0\x01\0"s, "image/gif"},
        {"GIF87a"s, "image/gif"},
        {"RIFF\x24\0\0\0WEBPVP8 "s, "image/webp"},
        {"RIFF\x24\0\0\0WAVEfmt "s, "audio/wave"},
        {"RIFF\x24\0\0\0AVI LIST"s, "video/avi"},
        {"BM\x3A\0\0\0"s, "image/bmp"},
        {"\0\0\x01\0\x01\0"s, "image/x-icon"},
        {"\0\0\0\x18" "ftypmp42\0\0\0\0mp42isom"s, "video/mp4"},
        {"\0\0\0\x18" "ftypisom\0\0\0\0isommp41"s, "video/mp4"},
        {"\x1A\x45\xDF\xA3\x93\x42"s, "video/webm"},
        {"ID3\x04\0\0"s, "audio/mpeg"},
        {"OggS\0\x02"s, "application/ogg"},
        {"MThd\0\0\0\x06\0\x01"s, "audio/midi"},
        {"%!PS-Adobe-3.0"s, "application/postscript"},
        {"\x1F\x8B\x08\0"s, "application/x-gzip"},
        {"PK\x03\x04\x14\0"s, "application/zip"},
        {"Rar!\x1A\x07\x01\0"s, "application/x-rar-compressed"},
        {"\0asm\x01\0\0\0"s, "application/wasm"},
        {"wOF2\0\x01"s, "font/woff2"},
        {"\xEF\xBB\xBF" "abc"s, "text/plain; charset=utf-8"},
        {"\xFE\xFF\0a"s, "text/plain; charset=utf-16be"},
        {"\xFF\xFE" "a\0"s, "text/plain; charset=utf-16le"},
        {"  <?xml version=\"1.0\"?><a/>"s, "text/xml; charset=utf-8"},
        {"\n\t<!DOCTYPE html>\n<html>"s, "text/html; charset=utf-8"},
        {"<HtMl><body>x"s, "text/html; charset=utf-8"},
        {"<p>hello</p>"s, "text/html; charset=utf-8"},
        {"<!-- c -->"s, "text/html; charset=utf-8"},
        {"<pre>x"s, "text/plain; charset=utf-8"},
        {"<html"s, "text/plain; charset=utf-8"},
        {"Hello, world.\nZeile zwei: \xC3\xA4\r\n"s, "text/plain; charset=utf-8"},
        {""s, "text/plain; charset=utf-8"},
        {"abc\x01" "def"s, "application/octet-stream"},
        {"\0\0\0\x18" "ftypqt  \0\0\0\0qt  qt  "s, "application/octet-stream"},
        {"\0\0\0\x19" "ftypmp42\0\0\0\0mp42isom\0"s, "application/octet-stream"},
        {"text with escape \x1B[0m"s, "text/plain; charset=utf-8"},
    };
    for (const auto& [data, want] : cases) {
        // The trace gives the length instead of the data, which may hold unprintable bytes.
        SCOPED_TRACE(want + " from " + std::to_string(data.size()) + " bytes");
        EXPECT_EQ(sniffContentType(data), want);
    }
}

TEST(SniffContentType, LooksAtTheFirst512BytesOnly) {
    std::string text(100, 'a');
    EXPECT_EQ(sniffContentType(text), "text/plain; charset=utf-8");
    // The control byte has index 512 here and goes unseen; below it has index 511, the last one
    // examined, and turns the result binary.
    std::string late = std::string(512, 'a') + '\x01';
    EXPECT_EQ(sniffContentType(late), "text/plain; charset=utf-8");
    std::string early = std::string(511, 'a') + '\x01';
    EXPECT_EQ(sniffContentType(early), "application/octet-stream");
    // The explicit length 12 is needed because the literal begins with NUL bytes. The size field
    // 0x0204 is 516, which equals 12 + 504 and is a multiple of four.
    std::string mp4 = std::string("\0\0\x02\x04" "ftypisom", 12) + std::string(504, 'x');
    // Offset 16 holds the first compatible brand, after size, `ftyp`, major brand and version.
    // With a matching brand there, only the box size can cause the refusal.
    mp4.replace(16, 3, "mp4");
    EXPECT_EQ(sniffContentType(mp4 + "tail"), "application/octet-stream");  // box longer than the sniffed bytes
}

}  // namespace
}  // namespace zem::http
