#include "util/mask.hpp"

#include <algorithm>
#include <utility>
#include <vector>

#include "util/hex.hpp"
#include "util/utf8.hpp"

namespace zem {
namespace {

// The text read in one of the forms it may be written in: each byte of `text` remembers the
// span [from, to) of the written text it was decoded from. The written text itself is the
// view with empty spans (each byte its own).
struct View {
    std::string_view original;  // the written text, for the view that reads it as written
    std::string decoded;
    std::vector<std::size_t> from;
    std::vector<std::size_t> to;

    std::string_view text() const { return from.empty() ? original : std::string_view(decoded); }
    std::size_t startOf(std::size_t i) const { return from.empty() ? i : from[i]; }
    std::size_t endOf(std::size_t i) const { return to.empty() ? i + 1 : to[i]; }

    // Adds `bytes`, decoded from the bytes first..last of the view it is read from.
    void add(std::string_view bytes, const View& source, std::size_t first, std::size_t last) {
        for (char c : bytes) {
            decoded += c;
            from.push_back(source.startOf(first));
            to.push_back(source.endOf(last));
        }
    }
};

View written(std::string_view text) { return View{text, {}, {}, {}}; }

// Reads `%HH` as the byte it stands for.
View percentDecoded(const View& in) {
    View out;
    const std::string_view s = in.text();
    for (std::size_t i = 0; i < s.size();) {
        if (s[i] == '%' && i + 2 < s.size() && hexDigitValue(s[i + 1]) >= 0 && hexDigitValue(s[i + 2]) >= 0) {
            const char byte = static_cast<char>(hexDigitValue(s[i + 1]) * 16 + hexDigitValue(s[i + 2]));
            out.add(std::string_view(&byte, 1), in, i, i + 2);
            i += 3;
        } else {
            out.add(s.substr(i, 1), in, i, i);
            ++i;
        }
    }
    return out;
}

// Reads `\uXXXX` at `s[at]`; -1 when there is none.
long escapedUnit(std::string_view s, std::size_t at) {
    if (at + 2 > s.size() || s[at] != '\\' || s[at + 1] != 'u') return -1;
    return readHex4(s, at + 2);
}

// Reads the escapes of a JSON string as the characters they stand for, from left to right (so
// "\\n" is a backslash and "n"); a backslash that starts no escape stays as it is.
View jsonDecoded(const View& in) {
    View out;
    const std::string_view s = in.text();
    for (std::size_t i = 0; i < s.size();) {
        if (s[i] != '\\' || i + 1 == s.size()) {
            out.add(s.substr(i, 1), in, i, i);
            ++i;
            continue;
        }
        static constexpr std::string_view kNames = "\"\\/bfnrt";
        static constexpr std::string_view kBytes = "\"\\/\b\f\n\r\t";
        if (const std::size_t named = kNames.find(s[i + 1]); named != std::string_view::npos) {
            out.add(kBytes.substr(named, 1), in, i, i + 1);
            i += 2;
            continue;
        }
        long unit = escapedUnit(s, i);
        std::size_t width = 6;
        if (unit >= 0xD800 && unit <= 0xDBFF) {
            const long low = escapedUnit(s, i + 6);
            unit = low >= 0xDC00 && low <= 0xDFFF ? 0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00) : -1;
            width = 12;
        } else if (unit >= 0xDC00 && unit <= 0xDFFF) {
            unit = -1;
        }
        if (unit < 0) {
            out.add(s.substr(i, 1), in, i, i);
            ++i;
            continue;
        }
        std::string bytes;
        utf8::append(bytes, static_cast<char32_t>(unit));
        out.add(bytes, in, i, i + width - 1);
        i += width;
    }
    return out;
}

// A letter, a digit or a byte of a non-ASCII character: what glues an occurrence to a word.
bool wordByte(char c) {
    const auto byte = static_cast<unsigned char>(c);
    return (byte >= '0' && byte <= '9') || (byte >= 'a' && byte <= 'z') || (byte >= 'A' && byte <= 'Z') || byte >= 0x80;
}

using Span = std::pair<std::size_t, std::size_t>;

// Adds the written spans of the whole occurrences of `secret` in `view`.
void findWhole(const View& view, std::string_view secret, std::vector<Span>& spans) {
    const std::string_view s = view.text();
    const bool wordStart = wordByte(secret.front());
    const bool wordEnd = wordByte(secret.back());
    for (std::size_t at = s.find(secret); at != std::string_view::npos;) {
        // A run of occurrences that follow each other directly is judged as one.
        std::size_t end = at + secret.size();
        while (s.substr(end, secret.size()) == secret) end += secret.size();
        const bool gluedBefore = wordStart && at > 0 && wordByte(s[at - 1]);
        const bool gluedAfter = wordEnd && end < s.size() && wordByte(s[end]);
        if (!gluedBefore && !gluedAfter) {
            for (std::size_t one = at; one < end; one += secret.size())
                spans.emplace_back(view.startOf(one), view.endOf(one + secret.size() - 1));
        }
        at = s.find(secret, end);
    }
}

}  // namespace

std::string maskSecrets(std::string_view text, std::span<const std::string> secrets, std::string_view mask) {
    std::vector<View> views;
    views.push_back(written(text));
    const bool escapes = text.find('\\') != std::string_view::npos;
    const bool percents = text.find('%') != std::string_view::npos;
    if (escapes) views.push_back(jsonDecoded(views.front()));
    if (percents) views.push_back(percentDecoded(views.front()));
    if (escapes && percents) views.push_back(percentDecoded(views[1]));

    std::vector<Span> spans;
    for (const std::string& secret : secrets) {
        if (secret.empty()) continue;
        for (const View& view : views) findWhole(view, secret, spans);
    }
    if (spans.empty()) return std::string(text);

    // Overlapping spans (one occurrence found in several forms, or secrets sharing text) take
    // one mask; spans that only touch keep one each.
    std::sort(spans.begin(), spans.end());
    std::string out;
    std::size_t done = 0;
    for (std::size_t i = 0; i < spans.size();) {
        auto [start, end] = spans[i];
        for (++i; i < spans.size() && spans[i].first < end; ++i) end = std::max(end, spans[i].second);
        out.append(text.substr(done, start - done));
        out.append(mask);
        done = end;
    }
    out.append(text.substr(done));
    return out;
}

}  // namespace zem
