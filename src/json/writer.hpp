#pragma once
// The exact JSON writer of the program: compact text first, then an indentation pass,
// so every output has one layout whatever produced its parts.

#include <cstdint>
#include <string>
#include <string_view>

namespace zem::json {

// Chooses whether <, > and & inside strings are written as \u003c, \u003e and \u0026.
enum class EscapeHTML { no, yes };

// Appends `text` as a JSON string: \n \r \t \" \\ escaped, other control characters as
// \u00XX, invalid UTF-8 as \ufffd, U+2028 and U+2029 always escaped, and <, > and &
// escaped only with `esc` set.
void appendString(std::string& out, std::string_view text, EscapeHTML esc);

// Appends `raw`, a valid JSON value, with the white space outside strings removed and
// <, >, &, U+2028 and U+2029 escaped; escapes already in `raw` stay as they are.
void appendCompactEscaped(std::string& out, std::string_view raw);

// Appends a finite double in its shortest round-trip form: plain notation for magnitudes
// from 1e-6 up to below 1e21, else exponent form ("1e+21", "1e-7").
void appendDouble(std::string& out, double value);

// Lays out compact JSON: each member and element on its own line starting with `prefix`
// and one `indent` per nesting level, ": " after keys, empty objects and lists kept as {}
// and []. Leading white space is dropped, trailing white space kept.
std::string indentJSON(std::string_view compact, std::string_view prefix, std::string_view indent);

// Builds compact JSON text; the encoders of records, maps and values write through it.
class Writer {
public:
    explicit Writer(EscapeHTML esc) : m_esc(esc) {}

    void null() { m_out += "null"; }
    void boolean(bool b) { m_out += b ? "true" : "false"; }
    void integer(std::int64_t i) { m_out += std::to_string(i); }
    void unsignedInteger(std::uint64_t u) { m_out += std::to_string(u); }
    // Writes a double; returns false for NaN and infinities, which have no JSON form,
    // unless the writer was told to write those as null.
    bool number(double d);
    void writeNonFiniteAsNull() { m_nonFiniteAsNull = true; }
    void string(std::string_view s) { appendString(m_out, s, m_esc); }
    // Writes a string with HTML escaping whatever the writer's own setting.
    void htmlEscapedString(std::string_view s) { appendString(m_out, s, EscapeHTML::yes); }
    // Writes a valid JSON value received from elsewhere, compacted and HTML-escaped.
    void rawValue(std::string_view raw) { appendCompactEscaped(m_out, raw); }

    void beginObject() { open('{'); }
    void endObject() { close('}'); }
    void beginArray() { open('['); }
    void endArray() { close(']'); }
    // Writes a member key; the value follows with the next call.
    void key(std::string_view k);
    // Separates list elements; call before each element.
    void element();

    const std::string& text() const { return m_out; }
    std::string take() { return std::move(m_out); }

private:
    void open(char c);
    void close(char c);

    EscapeHTML m_esc;
    std::string m_out;
    bool m_first = true;
    bool m_nonFiniteAsNull = false;
};

}  // namespace zem::json
