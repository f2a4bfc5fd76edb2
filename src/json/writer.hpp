#pragma once
// The exact JSON writer of the program: compact text for request bodies, and the indented
// layout of printed results written in the same single pass.

#include <cstddef>
#include <cstdint>
#include <functional>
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
// Like appendCompactEscaped, with <, > and & escaped only with `esc` set.
void appendCompact(std::string& out, std::string_view raw, EscapeHTML esc);

// Appends a finite double in its shortest round-trip form: plain notation for magnitudes
// from 1e-6 up to below 1e21, else exponent form ("1e+21", "1e-7").
void appendDouble(std::string& out, double value);

// Lays out compact JSON: each member and element on its own line starting with `prefix`
// and one `indent` per nesting level, ": " after keys, empty objects and lists kept as {}
// and []. Leading white space is dropped, trailing white space kept.
std::string indentJSON(std::string_view compact, std::string_view prefix, std::string_view indent);

// The layout of indentJSON for JSON text that arrives in pieces cut anywhere, so a long
// text can be laid out and written while it is produced. The pieces must not start with
// white space, nor the last one end with it, or the trim of indentJSON is lost.
class Indenter {
public:
    // `depth` is the nesting level the text starts at, for a value laid out inside another.
    Indenter(std::string_view prefix, std::string_view indent, int depth = 0)
        : m_prefix(prefix), m_indent(indent), m_depth(depth) {}

    // Appends the layout of `piece` to `out`.
    void feed(std::string_view piece, std::string& out);

private:
    void newline(std::string& out) const;

    std::string m_prefix;
    std::string m_indent;
    int m_depth = 0;
    bool m_inString = false;
    // A backslash inside a string ended the last piece: the next byte is copied as it is.
    bool m_escaped = false;
    // A { or [ was written; its line break waits until it proves not to be empty.
    bool m_needIndent = false;
};

// Builds JSON text; the encoders of records, maps and values write through it. A writer made
// with a prefix and an indent lays the text out as it goes, exactly as indentJSON lays out
// the compact form: each member and element on its own line, ": " after keys, empty objects
// and lists kept as {} and [].
class Writer {
public:
    explicit Writer(EscapeHTML esc) : m_esc(esc) {}
    Writer(EscapeHTML esc, std::string_view prefix, std::string_view indent);

    void null() { m_out.append("null", 4); }
    void boolean(bool b) { b ? m_out.append("true", 4) : m_out.append("false", 5); }
    void integer(std::int64_t i);
    void unsignedInteger(std::uint64_t u);
    // Writes a double; returns false for NaN and infinities, which have no JSON form,
    // unless the writer was told to write those as null.
    bool number(double d);
    void writeNonFiniteAsNull() { m_nonFiniteAsNull = true; }
    void string(std::string_view s) { appendString(m_out, s, m_esc); }
    // Writes a string with HTML escaping whatever the writer's own setting.
    void htmlEscapedString(std::string_view s) { appendString(m_out, s, EscapeHTML::yes); }
    // Writes a valid JSON value received from elsewhere, compacted and HTML-escaped (and laid
    // out at the current depth when the writer indents).
    void rawValue(std::string_view raw);
    // Writes a valid JSON value received from elsewhere, compacted and escaped as the writer's
    // strings are (laid out at the current depth when the writer indents).
    void receivedValue(std::string_view raw);

    void beginObject() { open('{'); }
    void endObject() { close('}'); }
    void beginArray() { open('['); }
    void endArray() { close(']'); }
    // Writes a member key; the value follows with the next call.
    void key(std::string_view k);
    // Writes a member key that needs no escape in any mode, as the keys of the field tables
    // (checked where a record is encoded): printable ASCII but '"', '\\', '<', '>' and '&'.
    void plainKey(std::string_view k);
    // Separates list elements; call before each element.
    void element() { beginItem(); }

    // Hands the text written so far to `sink`, and forgets it, whenever it has grown past
    // `threshold` bytes at the next key or list element: a long list is never held whole.
    void flushTo(std::function<void(std::string_view)> sink, std::size_t threshold);

    const std::string& text() const { return m_out; }
    std::string take() { return std::move(m_out); }

private:
    void open(char c) {
        m_out += c;
        m_first = true;
        ++m_depth;
    }
    void close(char c);
    void beginItem() {
        flushIfFull();
        if (!m_first) m_out += ',';
        m_first = false;
        if (m_indented) newline();
    }
    // Starts a new line at the current depth.
    void newline();
    // Writes the valid JSON `raw` compacted with `esc`, laid out when the writer indents.
    void layOut(std::string_view raw, EscapeHTML esc);
    void flushIfFull() {
        if (m_sink && m_out.size() >= m_threshold) {
            m_sink(m_out);
            m_out.clear();
        }
    }

    EscapeHTML m_esc;
    std::string m_out;
    bool m_first = true;
    bool m_nonFiniteAsNull = false;
    bool m_indented = false;
    int m_depth = 0;
    std::string m_prefix;
    std::string m_indent;
    // A line break, the prefix and as many indents as the deepest level so far; the start of
    // a line at depth d is its first 1 + prefix + d * indent bytes.
    std::string m_lineStart;
    std::function<void(std::string_view)> m_sink;
    std::size_t m_threshold = 0;
};

}  // namespace zem::json
