// Java-properties configuration files: "key = value" lines, "." in keys for nesting.

#include "config/codec.hpp"
#include "config/lines.hpp"
#include "util/utf8.hpp"

namespace zem::config {
namespace {

bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\f'; }

// Only leading blanks go; those at the end of a line remain part of the value.
std::string_view skipBlanks(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size() && isBlank(text[i])) ++i;
    return text.substr(i);
}

// Tells whether a line ends in an odd number of backslashes, which joins it with the next.
bool continues(std::string_view line) {
    // Backslashes pair up from the left, so two at the end are one escaped backslash and do not
    // join lines, while three are that plus a joining one.
    std::size_t count = 0;
    while (count < line.size() && line[line.size() - 1 - count] == '\\') ++count;
    return count % 2 == 1;
}

// Resolves the escapes of a key or value that has already been cut out of its line. An unknown
// escape stands for its second character, so "\:" gives ":", and a lone final backslash is kept.
Result<std::string> unescape(std::string_view text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (c != '\\' || i + 1 == text.size()) {
            out += c;
            continue;
        }
        char escape = text[++i];
        switch (escape) {
            case 't': out += '\t'; break;
            case 'n': out += '\n'; break;
            case 'r': out += '\r'; break;
            case 'f': out += '\f'; break;
            case 'u': {
                // Here i is on the "u", and the four digits at i + 1 to i + 4 must all lie inside
                // the text.
                if (i + 4 >= text.size()) return fail("invalid properties: malformed \\u escape");
                std::uint32_t code = 0;
                for (int k = 1; k <= 4; ++k) {
                    char h = text[i + static_cast<std::size_t>(k)];
                    code <<= 4;
                    if (h >= '0' && h <= '9') code |= static_cast<std::uint32_t>(h - '0');
                    else if (h >= 'a' && h <= 'f') code |= static_cast<std::uint32_t>(h - 'a' + 10);
                    else if (h >= 'A' && h <= 'F') code |= static_cast<std::uint32_t>(h - 'A' + 10);
                    else return fail("invalid properties: malformed \\u escape");
                }
                // Leaves i on the last digit; the loop's own step then moves past it.
                i += 4;
                utf8::append(out, static_cast<char32_t>(code));
                break;
            }
            default: out += escape;
        }
    }
    return out;
}

void appendEscaped(std::string& out, std::string_view text, bool isKey) {
    static constexpr char kHex[] = "0123456789abcdef";
    for (std::size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        // Plain char may be signed, which would make UTF-8 bytes negative and send them into the
        // control character branch. As unsigned values they are 0x80 or more and pass through
        // unchanged.
        auto byte = static_cast<unsigned char>(c);
        switch (c) {
            case '\\': out += "\\\\"; break;
            case '\n': out += "\\n"; break;
            case '\r': out += "\\r"; break;
            case '\t': out += "\\t"; break;
            case '\f': out += "\\f"; break;
            case ' ':
                // Blanks end a key, and leading blanks of a value would be skipped.
                if (isKey || i == 0) out += '\\';
                out += ' ';
                break;
            // Unescaped, "=" or ":" would end the key when read back, and "#" or "!" at its start
            // would turn the line into a comment.
            case '=':
            case ':':
            case '#':
            case '!':
                if (isKey || i == 0) out += '\\';
                out += c;
                break;
            default:
                if (byte < 0x20 || byte == 0x7F) {
                    out += "\\u00";
                    out += kHex[byte >> 4];
                    out += kHex[byte & 0xF];
                } else {
                    out += c;
                }
        }
    }
}

}  // namespace

// Works in a fixed order: join continued lines, find the end of the key, then resolve escapes.
// Resolving them earlier would make an escaped separator look like a real one.
Result<Map> decodeProperties(std::string_view text) {
    Map map;
    std::vector<std::string_view> lines = splitLines(text);
    for (std::size_t n = 0; n < lines.size(); ++n) {
        std::string_view first = skipBlanks(lines[n]);
        // Tested only where an entry begins, so a continuation line that starts with "#" still
        // belongs to the value.
        if (first.empty() || first.front() == '#' || first.front() == '!') continue;
        std::string logical(first);
        while (continues(logical) && n + 1 < lines.size()) {
            // The joining backslash and the next line's indentation both go: "a = b\" followed by
            // "   c" reads as "a = bc".
            logical.pop_back();
            logical += skipBlanks(lines[++n]);
        }
        // On the last line there is nothing to join. Were the backslash left in, the scan below
        // could step past the end, and the substr call for the value would throw.
        if (continues(logical)) logical.pop_back();

        std::size_t i = 0;
        while (i < logical.size()) {
            char c = logical[i];
            if (c == '\\') {
                i += 2;
                continue;
            }
            if (c == '=' || c == ':' || isBlank(c)) break;
            ++i;
        }
        std::size_t keyEnd = std::min(i, logical.size());
        while (i < logical.size() && isBlank(logical[i])) ++i;
        // At most one separator is taken, so "a = = b" has the value "= b". Blanks alone also
        // separate, and a line with only a key gets an empty value.
        if (i < logical.size() && (logical[i] == '=' || logical[i] == ':')) ++i;
        while (i < logical.size() && isBlank(logical[i])) ++i;

        auto key = unescape(std::string_view(logical).substr(0, keyEnd));
        if (!key) return std::unexpected(key.error());
        auto value = unescape(std::string_view(logical).substr(i));
        if (!value) return std::unexpected(value.error());
        if (auto put = insertPath(map, *key, Value(std::move(*value))); !put)
            return fail("invalid properties: " + put.error().message);
    }
    return map;
}

// Writes one line for each flattened key. Values go out in their text form, so a number or flag is
// read back as a string.
Result<std::string> encodeProperties(const Map& map) {
    std::string out;
    for (const auto& [key, value] : flatten(map, ".")) {
        appendEscaped(out, key, true);
        out += " = ";
        appendEscaped(out, textForm(*value), false);
        out += '\n';
    }
    return out;
}

}  // namespace zem::config
