#include "json/output.hpp"

#include <cstdio>

namespace zem::json {

std::string responseParseError(std::string_view decoderMessage, std::string_view body) {
    std::string message = "Error parsing response from server: ";
    message += decoderMessage;
    message += "\nOriginal response: ";
    message += body;
    return message;
}

void writeStdout(std::string_view text) {
    std::fwrite(text.data(), 1, text.size(), stdout);
}

}  // namespace zem::json
