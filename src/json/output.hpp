#pragma once
// Turning a server reply into the command's typed record, and that record into the
// program's standard output.

#include <cmath>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "json/codec.hpp"
#include "util/error.hpp"

namespace zem::json {

// Builds the message of a reply that does not decode: the decoder's text, a line break,
// and the whole reply as received.
std::string responseParseError(std::string_view decoderMessage, std::string_view body);

// Writes `text` to standard output unchanged.
void writeStdout(std::string_view text);

// Writes the text of a printed result to standard output in blocks of about this size.
inline constexpr std::size_t kStdoutBlockSize = 128 * 1024;

namespace detail {

// Tells whether `v` encodes, with the encoder's own message when it does not. Printing
// checks first and then streams, so a value that cannot be encoded prints nothing at all.
// Only numbers that are not finite and raw values that are not JSON fail, and only code,
// never a decoded reply, can put those into a record.
Result<void> checkEncodable(double v);
Result<void> checkEncodable(const JSONNullObject& v);
Result<void> checkEncodable(const Value& v);
template <class T>
Result<void> checkEncodable(const std::optional<T>& v);
template <class T>
Result<void> checkEncodable(const std::vector<T>& v);
template <class V>
Result<void> checkEncodable(const std::map<std::string, V>& v);
template <Record T>
Result<void> checkEncodable(const T& v);
// Every other value (integers, texts, time stamps, ...) always encodes.
template <class T>
Result<void> checkEncodable(const T&) {
    return {};
}

template <class T>
Result<void> checkEncodable(const std::optional<T>& v) {
    if (!v) return {};
    return checkEncodable(*v);
}

template <class T>
Result<void> checkEncodable(const std::vector<T>& v) {
    for (const T& element : v) {
        if (auto ok = checkEncodable(element); !ok) return ok;
    }
    return {};
}

template <class V>
Result<void> checkEncodable(const std::map<std::string, V>& v) {
    for (const auto& [key, element] : v) {
        if (auto ok = checkEncodable(element); !ok) return ok;
    }
    return {};
}

template <Record T>
Result<void> checkEncodable(const T& v) {
    Result<void> ok;
    visitFields<T>(v, [&](std::string_view, const auto& member, Omit) {
        ok = checkEncodable(member);
        return !ok;
    });
    return ok;
}

}  // namespace detail

// Decodes the reply `body` into `out`.
template <class T>
Result<void> parseJSONResponse(std::string_view body, T& out) {
    if (auto decoded = decode(body, out); !decoded) return fail(responseParseError(decoded.error().message, body));
    return {};
}

namespace detail {

// Prints what `write(writer)` writes on standard output as results are printed: indented by two
// blanks, without HTML escaping, handed on in blocks while it is written, one line break at the
// end. A failure of `write` is returned as "Error generating response: " and its text.
template <class Write>
Result<void> printResult(Write&& write) {
    Writer writer(EscapeHTML::no, "", "  ");
    writer.flushTo(writeStdout, kStdoutBlockSize);
    if (auto written = write(writer); !written) return fail("Error generating response: " + written.error().message);
    writeStdout(writer.text());
    writeStdout("\n");
    return {};
}

}  // namespace detail

// Prints `model` on standard output, indented by two blanks, without HTML escaping; the
// text is the one JSONMarshalIndentNoEscape gives, laid out and written while it is encoded.
template <class T>
Result<void> parseModelAndPrintJSON(const T& model) {
    if (auto ok = detail::checkEncodable(model); !ok) return fail("Error generating response: " + ok.error().message);
    return detail::printResult([&](Writer& writer) { return detail::encodeValue(writer, model); });
}

// Decodes the reply `body` into `model` and prints it.
template <class T>
Result<void> parseAndPrintJSON(std::string_view body, T& model) {
    if (auto parsed = parseJSONResponse(body, model); !parsed) return parsed;
    return parseModelAndPrintJSON(model);
}

}  // namespace zem::json
