// Dotenv configuration files: "KEY=value" lines. Values are taken literally: no "$VAR"
// expansion, so a token holding "$" reads back as written.

#include "config/codec.hpp"
#include "config/lines.hpp"
#include "util/strings.hpp"

namespace zem::config {
namespace {

// Tells whether a value must be written in double quotes. An empty value needs none, since "KEY="
// reads back as empty. The cast to unsigned keeps UTF-8 bytes above 0x7F from comparing as
// negative and so counting as control characters.
bool needsQuotes(std::string_view value) {
    if (value.empty()) return false;
    for (char c : value) {
        auto byte = static_cast<unsigned char>(c);
        if (byte <= 0x20 || byte == 0x7F || c == '"' || c == '\'' || c == '#' || c == '\\' || c == '$' || c == '`')
            return true;
    }
    return false;
}

}  // namespace

// Walks the text by position rather than by a list of lines, because a quoted value may move `pos`
// past several lines. The first bad line ends the whole decode with an error.
Result<Map> decodeDotenv(std::string_view text) {
    Map map;
    std::size_t pos = 0;
    std::size_t lineNumber = 0;
    auto lineError = [&](std::string_view what) {
        return fail("invalid dotenv: " + std::string(what) + " on line " + std::to_string(lineNumber));
    };
    while (pos < text.size()) {
        ++lineNumber;
        std::size_t end = text.find('\n', pos);
        if (end == std::string_view::npos) end = text.size();
        std::string_view line = trim(text.substr(pos, end - pos));
        // May land one past the end of the text, which the loop condition accepts as finished.
        pos = end + 1;
        if (line.empty() || line.front() == '#') continue;
        if (line.starts_with("export ")) line = trim(line.substr(7));

        std::size_t sep = line.find_first_of("=:");
        if (sep == std::string_view::npos) return lineError("missing '='");
        std::string key(trim(line.substr(0, sep)));
        if (key.empty()) return lineError("empty key");
        std::string_view rest = line.substr(sep + 1);
        while (!rest.empty() && (rest.front() == ' ' || rest.front() == '\t')) rest.remove_prefix(1);

        std::string value;
        if (!rest.empty() && (rest.front() == '"' || rest.front() == '\'')) {
            // A quoted value may run over several lines; it is read from the raw text.
            char quote = rest.front();
            // `rest` is a view into `text`, so the pointer difference gives the offset of the
            // quote; the 1 steps over it.
            std::size_t i = static_cast<std::size_t>(rest.data() - text.data()) + 1;
            bool closed = false;
            while (i < text.size()) {
                char c = text[i++];
                if (c == quote) {
                    closed = true;
                    break;
                }
                // Keeps the number right for errors reported after a value that spans lines.
                if (c == '\n') ++lineNumber;
                // Escapes count only in double quotes; in single quotes a backslash is an ordinary
                // character. An escape without a meaning of its own yields the character itself,
                // which is how \" and \$ lose their backslash.
                if (quote == '"' && c == '\\' && i < text.size()) {
                    char escape = text[i++];
                    switch (escape) {
                        case 'n': value += '\n'; break;
                        case 'r': value += '\r'; break;
                        case 't': value += '\t'; break;
                        default: value += escape;
                    }
                    continue;
                }
                value += c;
            }
            if (!closed) return lineError("unterminated quoted value");
            std::size_t after = text.find('\n', i);
            if (after == std::string_view::npos) after = text.size();
            std::string_view trailer = trim(text.substr(i, after - i));
            // After the closing quote only blanks or a comment may follow up to the line end.
            if (!trailer.empty() && trailer.front() != '#') return lineError("text after the closing quote");
            pos = after + 1;
        } else {
            // A '#' starts a comment only after a space: "a#b" stays whole, while "a #b" gives
            // "a".
            std::size_t comment = rest.find(" #");
            if (comment != std::string_view::npos) rest = rest.substr(0, comment);
            value = std::string(trim(rest));
        }
        // A key that occurs again replaces the earlier value.
        map.insert_or_assign(std::move(key), Value(std::move(value)));
    }
    return map;
}

Result<std::string> encodeDotenv(const Map& map) {
    std::string out;
    // The format has no nesting, so nested maps become single keys joined with dots.
    for (const auto& [key, value] : flatten(map, ".")) {
        std::string text = textForm(*value);
        out += key;
        out += '=';
        if (!needsQuotes(text)) {
            out += text;
        } else {
            out += '"';
            // Each escape written here is undone by the double-quote branch of decodeDotenv: a$b
            // is written as "a\$b" and reads back as a$b. A tab has no case and goes out raw
            // inside the quotes, which the reader also accepts.
            for (char c : text) {
                switch (c) {
                    case '"': out += "\\\""; break;
                    case '\\': out += "\\\\"; break;
                    case '$': out += "\\$"; break;
                    case '`': out += "\\`"; break;
                    case '\n': out += "\\n"; break;
                    case '\r': out += "\\r"; break;
                    default: out += c;
                }
            }
            out += '"';
        }
        out += '\n';
    }
    return out;
}

}  // namespace zem::config
