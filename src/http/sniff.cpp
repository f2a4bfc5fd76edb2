/*
 * Names the media type of a body from its opening bytes. sniffContentType cuts the data to a
 * prefix, finds the first byte that is not white space, and tries a fixed table of signatures in
 * order through the match overload for each kind; the first non-empty answer wins. When none
 * matches, a scan for control bytes decides between plain text and octet-stream. The table is
 * built on the first call and only read afterwards.
 */
#include "http/sniff.hpp"

#include <cstdint>
#include <variant>
#include <vector>

namespace zem::http {
namespace {

constexpr std::size_t kSniffLength = 512;

bool isWhitespace(unsigned char c) { return c == '\t' || c == '\n' || c == '\x0c' || c == '\r' || c == ' '; }

bool isTagTerminator(unsigned char c) { return c == ' ' || c == '>'; }

// An HTML signature: matched case-insensitively after leading white space and followed
// by a blank or ">".
struct HtmlSignature {
    // Letters must be capitals here: match folds the data's byte to upper case only where the tag
    // has a capital.
    std::string_view tag;
};

// A byte pattern compared under a mask, optionally after leading white space.
struct MaskedSignature {
    // Applied to the data only, so the pattern must hold zero wherever the mask does. Both must be
    // of equal length or the signature never matches.
    std::string_view mask;
    std::string_view pattern;
    bool skipWhitespace;
    std::string_view type;
};

// A plain prefix.
struct ExactSignature {
    std::string_view prefix;
    std::string_view type;
};

// The MP4 "ftyp" box with an "mp4" brand.
struct Mp4Signature {};

using Signature = std::variant<HtmlSignature, MaskedSignature, ExactSignature, Mp4Signature>;

const std::vector<Signature>& signatures() {
    using namespace std::string_view_literals;
    // The sv suffix keeps the NUL bytes inside the literals, where a conversion from a plain char
    // pointer would stop at the first one. A literal is split before "AIFF" and "AVI " because the
    // hexadecimal escape would otherwise take in the letter A as one more digit.
    static const std::vector<Signature> kSignatures = {
        HtmlSignature{"<!DOCTYPE HTML"},
        HtmlSignature{"<HTML"},
        HtmlSignature{"<HEAD"},
        HtmlSignature{"<SCRIPT"},
        HtmlSignature{"<IFRAME"},
        HtmlSignature{"<H1"},
        HtmlSignature{"<DIV"},
        HtmlSignature{"<FONT"},
        HtmlSignature{"<TABLE"},
        HtmlSignature{"<A"},
        HtmlSignature{"<STYLE"},
        HtmlSignature{"<TITLE"},
        HtmlSignature{"<B"},
        HtmlSignature{"<BODY"},
        HtmlSignature{"<BR"},
        HtmlSignature{"<P"},
        HtmlSignature{"<!--"},
        MaskedSignature{"\xFF\xFF\xFF\xFF\xFF"sv, "<?xml"sv, true, "text/xml; charset=utf-8"},
        ExactSignature{"%PDF-"sv, "application/pdf"},
        ExactSignature{"%!PS-Adobe-"sv, "application/postscript"},
        MaskedSignature{"\xFF\xFF\x00\x00"sv, "\xFE\xFF\x00\x00"sv, false, "text/plain; charset=utf-16be"},
        MaskedSignature{"\xFF\xFF\x00\x00"sv, "\xFF\xFE\x00\x00"sv, false, "text/plain; charset=utf-16le"},
        MaskedSignature{"\xFF\xFF\xFF\x00"sv, "\xEF\xBB\xBF\x00"sv, false, "text/plain; charset=utf-8"},
        ExactSignature{"\x00\x00\x01\x00"sv, "image/x-icon"},
        ExactSignature{"\x00\x00\x02\x00"sv, "image/x-icon"},
        ExactSignature{"BM"sv, "image/bmp"},
        ExactSignature{"GIF87a"sv, "image/gif"},
        ExactSignature{"GIF89a"sv, "image/gif"},
        MaskedSignature{"\xFF\xFF\xFF\xFF\x00\x00\x00\x00\xFF\xFF\xFF\xFF\xFF\xFF"sv,
                        "RIFF\x00\x00\x00\x00WEBPVP"sv, false, "image/webp"},
        ExactSignature{"\x89PNG\x0D\x0A\x1A\x0A"sv, "image/png"},
        ExactSignature{"\xFF\xD8\xFF"sv, "image/jpeg"},
        MaskedSignature{"\xFF\xFF\xFF\xFF"sv, ".snd"sv, false, "audio/basic"},
        MaskedSignature{"\xFF\xFF\xFF\xFF\x00\x00\x00\x00\xFF\xFF\xFF\xFF"sv, "FORM\x00\x00\x00\x00" "AIFF"sv, false,
                        "audio/aiff"},
        MaskedSignature{"\xFF\xFF\xFF"sv, "ID3"sv, false, "audio/mpeg"},
        MaskedSignature{"\xFF\xFF\xFF\xFF\xFF"sv, "OggS\x00"sv, false, "application/ogg"},
        MaskedSignature{"\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF"sv, "MThd\x00\x00\x00\x06"sv, false, "audio/midi"},
        MaskedSignature{"\xFF\xFF\xFF\xFF\x00\x00\x00\x00\xFF\xFF\xFF\xFF"sv, "RIFF\x00\x00\x00\x00" "AVI "sv, false,
                        "video/avi"},
        MaskedSignature{"\xFF\xFF\xFF\xFF\x00\x00\x00\x00\xFF\xFF\xFF\xFF"sv, "RIFF\x00\x00\x00\x00WAVE"sv, false,
                        "audio/wave"},
        Mp4Signature{},
        ExactSignature{"\x1A\x45\xDF\xA3"sv, "video/webm"},
        MaskedSignature{"\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00"
                        "\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\xFF\xFF"sv,
                        "\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00"
                        "\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00LP"sv,
                        false, "application/vnd.ms-fontobject"},
        ExactSignature{"\x00\x01\x00\x00"sv, "font/ttf"},
        ExactSignature{"OTTO"sv, "font/otf"},
        ExactSignature{"ttcf"sv, "font/collection"},
        ExactSignature{"wOFF"sv, "font/woff"},
        ExactSignature{"wOF2"sv, "font/woff2"},
        ExactSignature{"\x1F\x8B\x08"sv, "application/x-gzip"},
        ExactSignature{"PK\x03\x04"sv, "application/zip"},
        ExactSignature{"Rar!\x1A\x07\x00"sv, "application/x-rar-compressed"},
        ExactSignature{"Rar!\x1A\x07\x01\x00"sv, "application/x-rar-compressed"},
        ExactSignature{"\x00\x61\x73\x6D"sv, "application/wasm"},
    };
    return kSignatures;
}

std::string_view match(const HtmlSignature& sig, std::string_view data, std::size_t firstNonWS) {
    data = data.substr(firstNonWS);
    // One byte past the tag is required for its terminator, so a body ending right after "<html"
    // does not match.
    if (data.size() < sig.tag.size() + 1) return {};
    for (std::size_t i = 0; i < sig.tag.size(); ++i) {
        auto expected = static_cast<unsigned char>(sig.tag[i]);
        auto actual = static_cast<unsigned char>(data[i]);
        // Clearing bit 0x20 turns 'h' (0x68) into 'H' (0x48). Marks and digits, as in "<H1" or
        // "<!--", are compared unchanged.
        if (expected >= 'A' && expected <= 'Z') actual &= 0xDF;
        if (expected != actual) return {};
    }
    // Keeps "<B" from claiming "<body>", whose next byte is 'o'; the search goes on to "<BODY".
    if (!isTagTerminator(static_cast<unsigned char>(data[sig.tag.size()]))) return {};
    return "text/html; charset=utf-8";
}

std::string_view match(const MaskedSignature& sig, std::string_view data, std::size_t firstNonWS) {
    if (sig.skipWhitespace) data = data.substr(firstNonWS);
    if (sig.mask.size() != sig.pattern.size() || data.size() < sig.pattern.size()) return {};
    for (std::size_t i = 0; i < sig.pattern.size(); ++i) {
        // A zero mask byte accepts any value, which lets the length field between "RIFF" and
        // "WAVE" vary.
        if ((static_cast<unsigned char>(data[i]) & static_cast<unsigned char>(sig.mask[i])) !=
            static_cast<unsigned char>(sig.pattern[i]))
            return {};
    }
    return sig.type;
}

std::string_view match(const ExactSignature& sig, std::string_view data, std::size_t) {
    return data.starts_with(sig.prefix) ? sig.type : std::string_view();
}

std::string_view match(const Mp4Signature&, std::string_view data, std::size_t) {
    if (data.size() < 12) return {};
    std::uint64_t boxSize = 0;
    // The size is big-endian: the bytes 00 00 00 18 give 24.
    for (std::size_t i = 0; i < 4; ++i) boxSize = (boxSize << 8) | static_cast<unsigned char>(data[i]);
    // The whole box has to lie within the data, already cut to 512 bytes, so the brand reads below
    // stay in range; a larger box is turned down.
    if (data.size() < boxSize || boxSize % 4 != 0) return {};
    if (data.substr(4, 4) != "ftyp") return {};
    // Brands are four bytes each: a 24-byte box is checked at offsets 8, 16 and 20. Only three
    // letters are compared, so "mp41" and "mp42" both match.
    for (std::size_t start = 8; start < boxSize; start += 4) {
        if (start == 12) continue;  // the major brand's version number
        if (data.substr(start, 3) == "mp4") return "video/mp4";
    }
    return {};
}

// Leaves out tab, line feed, form feed, carriage return and escape (0x1B), which occur in text.
// Bytes from 0x80 up are not binary either, so UTF-8 text passes.
bool isBinaryByte(unsigned char c) {
    return c <= 0x08 || c == 0x0B || (c >= 0x0E && c <= 0x1A) || (c >= 0x1C && c <= 0x1F);
}

}  // namespace

std::string sniffContentType(std::string_view data) {
    if (data.size() > kSniffLength) data = data.substr(0, kSniffLength);
    // For a body of white space alone this ends at data.size(), where substr still yields an empty
    // view rather than throwing.
    std::size_t firstNonWS = 0;
    while (firstNonWS < data.size() && isWhitespace(static_cast<unsigned char>(data[firstNonWS]))) ++firstNonWS;
    for (const auto& signature : signatures()) {
        // An empty view means no match, so a signature needs a non-empty type to have any effect.
        auto type = std::visit([&](const auto& sig) { return match(sig, data, firstNonWS); }, signature);
        if (!type.empty()) return std::string(type);
    }
    // An empty body has nothing to scan and ends as plain text.
    for (unsigned char c : data.substr(firstNonWS)) {
        if (isBinaryByte(c)) return "application/octet-stream";
    }
    return "text/plain; charset=utf-8";
}

}  // namespace zem::http
