/*
 * Builds small PNG, JPEG, MP4 and PDF files in memory and recognises file types by their leading
 * bytes. Each builder appends its parts to a string in file order, working out lengths, checksums
 * and offsets from the bytes gathered so far. PNG parts go through chunk, which adds a CRC, and
 * MP4 parts through box; both write their numbers with put32. Nothing is kept between calls except
 * the CRC table.
 */
#include "files.hpp"

#include <array>
#include <cstdio>

namespace standin {
namespace {

// CRC-32 in its reflected form, as PNG requires. The table is built on the first call and then
// reused. The start value of all ones and the final inversion are part of the standard:
// "123456789" must give 0xCBF43926.
std::uint32_t crc32(const std::string& data) {
    static const auto table = [] {
        std::array<std::uint32_t, 256> t{};
        for (std::uint32_t n = 0; n < 256; ++n) {
            std::uint32_t c = n;
            for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            t[n] = c;
        }
        return t;
    }();
    std::uint32_t c = 0xFFFFFFFFu;
    for (unsigned char byte : data) c = table[(c ^ byte) & 0xFF] ^ (c >> 8);
    return c ^ 0xFFFFFFFFu;
}

// Big-endian whatever the host's byte order: 0x01020304 is appended as 01 02 03 04.
void put32(std::string& out, std::uint32_t v) {
    out += char(v >> 24);
    out += char(v >> 16);
    out += char(v >> 8);
    out += char(v);
}

void chunk(std::string& out, const char* type, const std::string& data) {
    // The length counts the data alone, while the checksum also covers the type.
    put32(out, std::uint32_t(data.size()));
    std::string typed = std::string(type) + data;
    out += typed;
    put32(out, crc32(typed));
}

std::string box(const char* type, const std::string& payload) {
    std::string out;
    // The size includes the 8 header bytes, four for the size itself and four for the type, so
    // type must have exactly four characters.
    put32(out, std::uint32_t(8 + payload.size()));
    out += type;
    out += payload;
    return out;
}

}  // namespace

std::string makePng(int width, int height, std::uint8_t red, std::uint8_t green, std::uint8_t blue) {
    std::string raw;
    for (int y = 0; y < height; ++y) {
        raw += '\0';  // filter: none
        for (int x = 0; x < width; ++x) {
            raw += char(red);
            raw += char(green);
            raw += char(blue);
        }
    }
    // zlib stream of stored (uncompressed) deflate blocks.
    std::string zlib = "\x78\x01";
    // A stored block has a 16-bit length, hence at most 65535 bytes. A 300 × 100 image has 100 ×
    // (1 + 900) = 90100 raw bytes and gets blocks of 65535 and 24565. Testing at == 0 gives an
    // image without rows its one final block.
    for (std::size_t at = 0; at < raw.size() || at == 0;) {
        std::size_t n = std::min<std::size_t>(raw.size() - at, 65535);
        bool last = at + n >= raw.size();
        zlib += char(last ? 1 : 0);
        zlib += char(n & 0xFF);
        zlib += char(n >> 8);
        zlib += char(~n & 0xFF);
        zlib += char((~n >> 8) & 0xFF);
        zlib += raw.substr(at, n);
        at += n;
        if (last) break;
    }
    // Adler-32 of the uncompressed bytes, which must close the zlib stream in big-endian order.
    std::uint32_t a = 1, b = 0;
    for (unsigned char byte : raw) {
        a = (a + byte) % 65521;
        b = (b + a) % 65521;
    }
    put32(zlib, (b << 16) | a);

    std::string header;
    put32(header, std::uint32_t(width));
    put32(header, std::uint32_t(height));
    header += std::string("\x08\x02\x00\x00\x00", 5);  // 8-bit RGB
    std::string out = "\x89PNG\r\n\x1a\n";
    chunk(out, "IHDR", header);
    chunk(out, "IDAT", zlib);
    chunk(out, "IEND", "");
    return out;
}

std::string makeJpeg() {
    std::string out = "\xFF\xD8";  // start of image
    // JFIF header
    out += std::string("\xFF\xE0\x00\x10JFIF\x00\x01\x01\x00\x00\x01\x00\x01\x00\x00", 18);
    // quantisation table 0: all ones
    out += std::string("\xFF\xDB\x00\x43\x00", 5) + std::string(64, '\x01');
    // frame: baseline, 8 bits, 8 × 8, one component using table 0
    out += std::string("\xFF\xC0\x00\x0B\x08\x00\x08\x00\x08\x01\x01\x11\x00", 13);
    // Huffman DC table 0 and AC table 0: one code of length 1 each, for category 0 and EOB
    out += std::string("\xFF\xC4\x00\x14\x00\x01", 6) + std::string(15, '\0') + std::string(1, '\0');
    out += std::string("\xFF\xC4\x00\x14\x10\x01", 6) + std::string(15, '\0') + std::string(1, '\0');
    // scan: one component, tables 0/0, full spectrum
    out += std::string("\xFF\xDA\x00\x08\x01\x01\x00\x00\x3F\x00", 10);
    // one block: DC difference 0 ("0"), end of block ("0"), padded with ones
    out += '\x3F';
    out += "\xFF\xD9";  // end of image
    return out;
}

std::string makeMp4() {
    std::string ftyp = "mp42";
    put32(ftyp, 0);
    ftyp += "mp42isomavc1";
    return box("ftyp", ftyp) + box("free", "Tarvello stand-in video") + box("mdat", "");
}

std::string makePdf(const std::vector<std::string>& lines) {
    std::string text = "BT /F1 14 Tf 50 780 Td 18 TL";
    for (const auto& line : lines) {
        // WinAnsiEncoding shows Latin-1 letters; UTF-8 sequences of them become one byte.
        std::string escaped;
        for (std::size_t i = 0; i < line.size(); ++i) {
            auto c = static_cast<unsigned char>(line[i]);
            if (c == '(' || c == ')' || c == '\\') escaped += '\\';
            if (c < 0x80) {
                escaped += char(c);
            } else if ((c == 0xC2 || c == 0xC3) && i + 1 < line.size()) {
                char octal[8];
                // "é" arrives as C3 A9: (3 << 6) | 0x29 is 0xE9, written as \351. The ++i consumes
                // the second byte.
                unsigned code = ((c & 0x1Fu) << 6) | (static_cast<unsigned char>(line[++i]) & 0x3Fu);
                std::snprintf(octal, sizeof octal, "\\%03o", code);
                escaped += octal;
            } else {
                // Skipping the continuation bytes makes the three-byte euro sign one question
                // mark, not three.
                escaped += '?';
                while (i + 1 < line.size() && (static_cast<unsigned char>(line[i + 1]) & 0xC0) == 0x80) ++i;
            }
        }
        text += " (" + escaped + ") Tj T*";
    }
    text += " ET";
    // Objects are numbered from 1 by their position and refer to each other by these numbers, so
    // reordering them breaks the references.
    std::vector<std::string> objects = {
        "<< /Type /Catalog /Pages 2 0 R >>",
        "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 595 842] /Contents 4 0 R "
        "/Resources << /Font << /F1 5 0 R >> >> >>",
        "<< /Length " + std::to_string(text.size()) + " >>\nstream\n" + text + "\nendstream",
        "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>",
    };
    std::string out = "%PDF-1.4\n";
    std::vector<std::size_t> offsets;
    for (std::size_t i = 0; i < objects.size(); ++i) {
        offsets.push_back(out.size());
        out += std::to_string(i + 1) + " 0 obj\n" + objects[i] + "\nendobj\n";
    }
    std::size_t xref = out.size();
    out += "xref\n0 " + std::to_string(objects.size() + 1) + "\n0000000000 65535 f \n";
    for (auto offset : offsets) {
        char line[24];
        // A cross-reference entry must be exactly 20 bytes, including the space before the
        // newline. The first object yields 0000000009, just behind the 9-byte header line.
        std::snprintf(line, sizeof line, "%010zu 00000 n \n", offset);
        out += line;
    }
    out += "trailer\n<< /Size " + std::to_string(objects.size() + 1) + " /Root 1 0 R >>\nstartxref\n" +
           std::to_string(xref) + "\n%%EOF\n";
    return out;
}

std::string sniffType(const std::string& bytes) {
    auto starts = [&](std::string_view sig) { return bytes.compare(0, sig.size(), sig) == 0; };
    if (starts("\x89PNG\r\n\x1a\n")) return "image/png";
    if (starts("\xFF\xD8\xFF")) return "image/jpeg";
    if (starts("GIF87a") || starts("GIF89a")) return "image/gif";
    if (starts("%PDF-")) return "application/pdf";
    // The box type follows four size bytes, hence position 4. The size test must come first,
    // because compare throws when the position lies past the end.
    if (bytes.size() >= 12 && bytes.compare(4, 4, "ftyp") == 0) return "video/mp4";
    return "application/octet-stream";
}

}  // namespace standin
