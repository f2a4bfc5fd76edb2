/*
 * Words file errors from an errno value, joining the operation and path to the system's message.
 */
#include "http/text.hpp"

#include <cctype>
#include <cstring>

namespace zem::http {

std::string systemErrorText(int errorNumber) {
    std::string text = std::strerror(errorNumber);
    // Only a lone leading capital is lowered: "No such file" becomes "no such file", while an
    // opening acronym stays.
    if (!text.empty() && std::isupper(static_cast<unsigned char>(text[0])) &&
        (text.size() < 2 || !std::isupper(static_cast<unsigned char>(text[1])))) {
        text[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(text[0])));
    }
    return text;
}

std::string fileErrorText(std::string_view operation, std::string_view path, int errorNumber) {
    std::string text(operation);
    text += ' ';
    text += path;
    text += ": ";
    text += systemErrorText(errorNumber);
    return text;
}

}  // namespace zem::http
