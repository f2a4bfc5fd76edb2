// The multipart writer: the body must hold the content byte for byte between the part's head
// and the closing boundary, and the file name may not end the quoted parameter early.
#include <cstdlib>
#include <string>
#include <string_view>

#include "http/transfer.hpp"

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, std::size_t size) {
    std::string_view text(reinterpret_cast<const char*>(data), size);
    auto cut = text.find('\0');
    std::string_view name = text.substr(0, cut);
    std::string_view content = cut == std::string_view::npos ? std::string_view() : text.substr(cut + 1);
    const std::string boundary = zem::http::randomBoundary();
    const std::string body = zem::http::multipartBody(boundary, name, content);
    const std::string tail = "\r\n--" + boundary + "--\r\n";
    if (!body.starts_with("--" + boundary + "\r\n") || !body.ends_with(tail)) std::abort();
    auto headEnd = body.find("\r\n\r\n");
    if (headEnd == std::string::npos) std::abort();
    if (std::string_view(body).substr(headEnd + 4, body.size() - headEnd - 4 - tail.size()) != content) std::abort();
    // The quoted file name: every '"' inside is escaped.
    const std::string_view head = std::string_view(body).substr(0, headEnd);
    auto open = head.find("filename=\"");
    if (open == std::string::npos) std::abort();
    std::size_t i = open + 10;
    for (; i < head.size(); ++i) {
        if (head[i] == '\\') ++i;
        else if (head[i] == '"') break;
    }
    if (!std::string_view(head).substr(i).starts_with("\"\r\nContent-Type: application/octet-stream")) std::abort();
    return 0;
}
