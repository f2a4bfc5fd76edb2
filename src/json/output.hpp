#pragma once
// Turning a server reply into the command's typed record, and that record into the
// program's standard output.

#include <string>
#include <string_view>

#include "json/codec.hpp"
#include "util/error.hpp"

namespace zem::json {

// Builds the message of a reply that does not decode: the decoder's text, a line break,
// and the whole reply as received.
std::string responseParseError(std::string_view decoderMessage, std::string_view body);

// Writes `text` to standard output unchanged.
void writeStdout(std::string_view text);

// Decodes the reply `body` into `out`.
template <class T>
Result<void> parseJSONResponse(std::string_view body, T& out) {
    if (auto decoded = decode(body, out); !decoded) return fail(responseParseError(decoded.error().message, body));
    return {};
}

// Prints `model` on standard output, indented by two blanks, without HTML escaping.
template <class T>
Result<void> parseModelAndPrintJSON(const T& model) {
    auto text = JSONMarshalIndentNoEscape(model, "", "  ");
    if (!text) return fail("Error generating response: " + text.error().message);
    writeStdout(*text);
    return {};
}

// Decodes the reply `body` into `model` and prints it.
template <class T>
Result<void> parseAndPrintJSON(std::string_view body, T& model) {
    if (auto parsed = parseJSONResponse(body, model); !parsed) return parsed;
    return parseModelAndPrintJSON(model);
}

}  // namespace zem::json
