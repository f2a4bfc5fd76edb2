// INI configuration files: keys of the default section at the top level, "[section]"
// keys one level down ("." in a section name nests further).

#include "config/codec.hpp"
#include "config/lines.hpp"
#include "util/strings.hpp"

namespace zem::config {
namespace {

// The order is also the order of preference when writing: a text that needs quotes takes the first
// of these characters it does not contain.
constexpr std::string_view kQuotes = "\"'`";

// Strips one pair of matching quotes around a key.
std::string_view unquoteKey(std::string_view key) {
    // The length test keeps a lone quote character from matching itself as both ends, so a key of
    // one quote stays as it is.
    if (key.size() >= 2 && kQuotes.find(key.front()) != std::string_view::npos && key.back() == key.front())
        return key.substr(1, key.size() - 2);
    return key;
}

// Cuts an inline comment: ";" or "#" after white space.
std::string_view cutComment(std::string_view value) {
    // The scan starts at 1 because it looks at the character before each marker. "red;blue ; note"
    // becomes "red;blue": the first ";" follows a letter, the second a blank.
    for (std::size_t i = 1; i < value.size(); ++i)
        if ((value[i] == ';' || value[i] == '#') && (value[i - 1] == ' ' || value[i - 1] == '\t'))
            return trim(value.substr(0, i));
    if (!value.empty() && (value.front() == ';' || value.front() == '#')) return {};
    return value;
}

// Picks the lightest form that fits: bare, one pair of quotes, or triple quotes for a value with
// line feeds. There are no escape sequences, so a value that fits none of these is an error.
Result<std::string> quoteValue(std::string_view key, const std::string& value) {
    if (value.find('\n') != std::string::npos || value.find('\r') != std::string::npos) {
        // An inner """ would close the value early, and a final quote would merge with the closing
        // three, so that decodeIni would stop one character too soon. A "\r" would come back as
        // "\n", because the reader joins lines with that.
        if (value.find("\"\"\"") != std::string::npos || value.find('\r') != std::string::npos || value.back() == '"')
            return fail("the value of \"" + std::string(key) + "\" cannot be written as INI");
        return "\"\"\"" + value + "\"\"\"";
    }
    // Blanks at the ends, comment markers and a leading quote would be lost in decodeIni. Any "#"
    // or ";" counts here, so "a#b" is quoted although cutComment would leave it whole.
    bool plain = value.empty() ||
                 (trim(value).size() == value.size() && value.find_first_of("#;") == std::string::npos &&
                  kQuotes.find(value.front()) == std::string_view::npos);
    if (plain) return value;
    // For example, it's #1 is wrapped in double quotes, while a value that already holds a double
    // quote moves on to the single one.
    for (char quote : kQuotes)
        if (value.find(quote) == std::string::npos) return quote + value + quote;
    return fail("the value of \"" + std::string(key) + "\" cannot be written as INI");
}

Result<std::string> quoteKey(const std::string& key) {
    // A dotted key that ends in "." leaves an empty last level here, and decodeIni refuses empty
    // keys.
    if (key.empty()) return fail("an empty key cannot be written as INI");
    bool plain = !key.empty() && trim(key).size() == key.size() && key.find_first_of("=:[]#;") == std::string::npos &&
                 kQuotes.find(key.front()) == std::string_view::npos;
    if (plain) return key;
    for (char quote : kQuotes)
        if (key.find(quote) == std::string::npos) return quote + key + quote;
    return fail("the key \"" + key + "\" cannot be written as INI");
}

}  // namespace

Result<Map> decodeIni(std::string_view text) {
    Map map;
    std::string section;
    std::vector<std::string_view> lines = splitLines(text);
    for (std::size_t n = 0; n < lines.size(); ++n) {
        std::string_view line = trim(lines[n]);
        // A byte order mark can stand only at the start of the file. Blanks behind it were not at
        // the edge for the first trim, hence the second.
        if (n == 0 && line.starts_with("\xEF\xBB\xBF")) line = trim(line.substr(3));
        if (line.empty() || line.front() == ';' || line.front() == '#') continue;
        // Taken before a triple-quoted value moves n on, so an error names the line where the
        // entry starts.
        std::string where = " on line " + std::to_string(n + 1);
        if (line.front() == '[') {
            std::size_t close = line.find(']');
            if (close == std::string_view::npos) return fail("invalid INI: unclosed section header" + where);
            // For "[db]" close is 3, and the two characters from index 1 are the name. Text behind
            // the bracket is ignored.
            section = std::string(trim(line.substr(1, close - 1)));
            // An empty section means the top level, as before the first header.
            if (section == "DEFAULT") section.clear();
            continue;
        }
        std::size_t sep = line.find_first_of("=:");
        if (sep == std::string_view::npos) return fail("invalid INI: missing '='" + where);
        std::string_view key = unquoteKey(trim(line.substr(0, sep)));
        if (key.empty()) return fail("invalid INI: empty key" + where);
        std::string_view raw = trim(line.substr(sep + 1));
        std::string value;
        // Must come before the single-quote case, which would read the first two of the three
        // quotes as an empty value.
        if (raw.starts_with("\"\"\"")) {
            // A triple-quoted value runs until the next """, possibly lines later.
            std::string collected(raw.substr(3));
            std::size_t close = collected.find("\"\"\"");
            while (close == std::string::npos && n + 1 < lines.size()) {
                collected += '\n';
                // Continuation lines are added untrimmed, and advancing n keeps the outer loop
                // from reading them again as entries.
                collected += lines[++n];
                close = collected.find("\"\"\"");
            }
            if (close == std::string::npos) return fail("invalid INI: unterminated \"\"\" value" + where);
            value = collected.substr(0, close);
        } else if (!raw.empty() && kQuotes.find(raw.front()) != std::string_view::npos &&
                   raw.find(raw.front(), 1) != std::string_view::npos) {
            // The value ends at the next quote of the same kind and the rest of the line is
            // dropped. A value with an opening quote but no second one goes to the branch below
            // and keeps it.
            std::size_t close = raw.find(raw.front(), 1);
            value = std::string(raw.substr(1, close - 1));
        } else {
            value = std::string(cutComment(raw));
        }
        std::string path = section.empty() ? std::string(key) : section + "." + std::string(key);
        if (auto put = insertPath(map, path, Value(std::move(value))); !put)
            return fail("invalid INI: " + put.error().message + where);
    }
    return map;
}

// Splits each flattened key at its last dot: "db.pool.size" becomes key "size" in section
// "db.pool". Keys without a dot are collected apart and written first, since after a header they
// would be read as part of that section.
Result<std::string> encodeIni(const Map& map) {
    std::string top;
    std::vector<std::pair<std::string, std::string>> sections;  // name, body; in key order
    for (const auto& [fullKey, value] : flatten(map, ".")) {
        std::string section;
        std::string key = fullKey;
        if (std::size_t dot = fullKey.rfind('.'); dot != std::string::npos) {
            section = fullKey.substr(0, dot);
            key = fullKey.substr(dot + 1);
        }
        auto quotedKey = quoteKey(key);
        if (!quotedKey) return std::unexpected(quotedKey.error());
        auto quotedValue = quoteValue(fullKey, textForm(*value));
        if (!quotedValue) return std::unexpected(quotedValue.error());
        std::string line = *quotedKey + " = " + *quotedValue + "\n";
        if (section.empty()) {
            top += line;
            continue;
        }
        if (section.find_first_of("[]\n") != std::string::npos)
            return fail("the section \"" + section + "\" cannot be written as INI");
        // Keys of one section need not be neighbours: "a.c.x" sorts between "a.b" and "a.d". The
        // line then joins the body already begun, so no header is written twice.
        if (sections.empty() || sections.back().first != section) {
            bool seen = false;
            for (auto& [name, body] : sections)
                if (name == section) {
                    body += line;
                    seen = true;
                }
            if (seen) continue;
            sections.emplace_back(section, "");
        }
        sections.back().second += line;
    }
    std::string out = top;
    for (const auto& [name, body] : sections) {
        if (!out.empty()) out += '\n';
        out += "[" + name + "]\n" + body;
    }
    return out;
}

}  // namespace zem::config
