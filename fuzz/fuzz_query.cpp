// The query encoder: NUL-separated key/value pairs; the encoding may hold only unreserved
// bytes, escapes and the separators.
#include <cctype>
#include <cstdlib>
#include <string_view>

#include "http/url.hpp"

// Splits the input into alternating keys and values, encodes them as a query and aborts on a byte
// outside the permitted set. The whole input, NULs included, then goes through the path escaper
// under a looser check.
extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, std::size_t size) {
    std::string_view text(reinterpret_cast<const char*>(data), size);
    zem::http::Values values;
    std::string_view key;
    bool haveKey = false;
    while (!text.empty() || haveKey) {
        auto cut = text.find('\0');
        std::string_view part = text.substr(0, cut);
        text = cut == std::string_view::npos ? std::string_view() : text.substr(cut + 1);
        if (!haveKey) {
            key = part;
            haveKey = true;
        } else {
            values[std::string(key)].push_back(std::string(part));
            haveKey = false;
        }
        // A key with no NUL after it is dropped: "a" stores nothing, while "a" plus NUL goes round
        // once more and stores an empty value.
        if (text.empty() && cut == std::string_view::npos) break;
    }
    const std::string query = zem::http::encodeQuery(values);
    for (unsigned char c : query) {
        bool ok = std::isalnum(c) || c == '-' || c == '_' || c == '.' || c == '~' || c == '%' || c == '+' ||
                  c == '=' || c == '&';
        if (!ok) std::abort();
    }
    const std::string path = zem::http::escapePath(std::string_view(reinterpret_cast<const char*>(data), size));
    // Reserved bytes such as '/' may stay in a path, but '?' or '#' would end it early.
    for (unsigned char c : path)
        if (c <= 0x20 || c >= 0x7f || c == '?' || c == '#') std::abort();
    return 0;
}
