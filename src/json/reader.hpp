#pragma once
// A cursor over JSON text for the decoders: it hands out keys, scalars and the raw text of
// whole values, and checks the grammar of everything it passes over.

#include <cstddef>
#include <string>
#include <string_view>

#include "util/error.hpp"

namespace zem::json {

// The text a decode runs over: the input with invalid UTF-8 replaced by U+FFFD (a copy is
// made only then), and, through load, checked to be one well-formed JSON value.
class Document {
public:
    // Fails with a syntax message when the input is not exactly one JSON value.
    static Result<Document> load(std::string_view input);
    // Only replaces invalid UTF-8; the grammar is left for the reader to check as it goes.
    static Document sanitized(std::string_view input);

    std::string_view text() const { return m_sanitized.empty() ? m_input : std::string_view(m_sanitized); }

private:
    std::string_view m_input;
    std::string m_sanitized;
};

// Replaces every byte that does not start a valid UTF-8 sequence with U+FFFD.
std::string sanitizeUTF8(std::string_view text);

// Checks that `text` is exactly one JSON value, surrounding white space allowed.
Result<void> checkValid(std::string_view text);

class Reader {
public:
    enum class Kind { object, array, string, number, boolean, null, invalid };

    explicit Reader(std::string_view text) : m_text(text) {}

    // Skips white space and tells the kind of the next value from its first character.
    Kind peek();

    // Reads a string and undoes its escapes; unpaired surrogate escapes become U+FFFD.
    Result<std::string> readString();
    // Like readString, into `out`, whose earlier content is replaced.
    Result<void> readStringInto(std::string& out);
    // Reads a number and returns its text as written.
    Result<std::string_view> readNumber();
    Result<bool> readBool();
    Result<void> readNull();
    // Passes over one whole value, checking it, and returns its text as written.
    Result<std::string_view> skipValue();

    // Consumes "{"; then nextMember reads each key and its ":" until it reaches "}".
    Result<void> beginObject();
    Result<bool> nextMember(std::string& key);
    // Like nextMember(key), but `key` views the text itself when the key holds no escape and
    // only ASCII (the usual case), else `scratch`, which the key is then decoded into.
    Result<bool> nextMember(std::string_view& key, std::string& scratch);
    // Consumes "["; then nextElement reports whether another element follows until "]".
    Result<void> beginArray();
    Result<bool> nextElement();

    // Checks that only white space is left.
    Result<void> expectEnd();

private:
    Result<void> skipValueAt();
    Result<void> expectLiteral(std::string_view word);
    Result<void> scanString();
    // Reads a string that holds no escape and only ASCII, as a view of the text; leaves any
    // other string (and anything else) unread and returns false.
    bool readPlainString(std::string_view& out);
    Result<void> scanNumber();
    // Replies are mostly compact, so the first byte is tested before the loop.
    void skipSpace() {
        if (m_pos >= m_text.size() || !isSpaceByte(m_text[m_pos])) return;
        do ++m_pos;
        while (m_pos < m_text.size() && isSpaceByte(m_text[m_pos]));
    }
    static bool isSpaceByte(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }
    std::unexpected<Error> syntaxError() const;

    std::string_view m_text;
    std::size_t m_pos = 0;
    // Tells whether the container just opened still waits for its first member.
    bool m_atFirst = false;
    // Containers opened by beginObject/beginArray and not yet closed; they count towards
    // the nesting limit of the values skipped inside them.
    std::size_t m_depth = 0;
};

}  // namespace zem::json
