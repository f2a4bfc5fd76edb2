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

// Decodes the reply `body` as an `Envelope` and prints its list member `list`.
template <Record Envelope, class Item>
Result<void> printWholeListMember(std::string_view body, List<Item> Envelope::*list, std::string_view printFailPrefix) {
    Envelope whole;
    if (auto parsed = parseJSONResponse(body, whole); !parsed) return parsed;
    if (auto printed = parseModelAndPrintJSON(whole.*list); !printed)
        return fail(std::string(printFailPrefix) + printed.error().message);
    return {};
}

// Decodes the reply `body` as an `Envelope` and prints its list member `list`: the output and
// the errors are those of parseJSONResponse followed by parseModelAndPrintJSON(envelope.*list)
// (whose failures carry `printFailPrefix`), but the decoded list is never held whole. A first
// pass decodes every element and checks that it can be printed, a second decodes each one
// again and prints it at once; memory holds the reply and one element. A reply naming the list
// more than once, whose lists merge into one, is decoded whole instead.
template <Record Envelope, class Item>
Result<void> parseAndPrintListMember(std::string_view body, List<Item> Envelope::*list,
                                     std::string_view printFailPrefix) {
    const Document doc = Document::sanitized(body);
    Result<void> encodable;
    Envelope checked;
    const auto seen = decodeStreamed(doc.text(), checked, list, [&](const Item& item) -> Result<void> {
        if (encodable) encodable = detail::checkEncodable(item);
        return {};
    });
    if (!seen) return fail(responseParseError(seen.error().message, body));
    if (seen->occurrences > 1) return printWholeListMember(body, list, printFailPrefix);
    if (!encodable)
        return fail(std::string(printFailPrefix) + "Error generating response: " + encodable.error().message);

    auto printed = detail::printResult([&](Writer& writer) -> Result<void> {
        if (!seen->present) {
            writer.null();
            return {};
        }
        writer.beginArray();
        Envelope again;
        const auto decoded = decodeStreamed(doc.text(), again, list, [&](const Item& item) {
            writer.element();
            return detail::encodeValue(writer, item);
        });
        // The first pass decoded and checked this very text; a failure here is a fault of this code.
        if (!decoded) return std::unexpected(decoded.error());
        writer.endArray();
        return {};
    });
    if (!printed) return fail(std::string(printFailPrefix) + printed.error().message);
    return {};
}

// Prints the list member `list` of the reply `body`, an `Envelope`, as parseAndPrintListMember
// does. A reply below memory::kLargeBytes is decoded whole instead: decoding once is quicker,
// and its records take little memory.
template <Record Envelope, class Item>
Result<void> printListReply(std::string_view body, List<Item> Envelope::*list, std::string_view printFailPrefix) {
    if (body.size() >= memory::kLargeBytes) return parseAndPrintListMember(body, list, printFailPrefix);
    return printWholeListMember(body, list, printFailPrefix);
}

// Decodes the reply `body` into `model` and prints it.
template <class T>
Result<void> parseAndPrintJSON(std::string_view body, T& model) {
    if (auto parsed = parseJSONResponse(body, model); !parsed) return parsed;
    return parseModelAndPrintJSON(model);
}

}  // namespace zem::json
