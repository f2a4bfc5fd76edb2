// The redirect rule's host match: the rewrite, the token decision and the whole check.
#include <string>
#include <string_view>
#include <vector>

#include "http/redirect.hpp"

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, std::size_t size) {
    std::string_view text(reinterpret_cast<const char*>(data), size);
    (void)zem::http::instanceHostFor(text);
    auto cut = text.find('\n');
    std::string_view first = text.substr(0, cut);
    std::string_view target = cut == std::string_view::npos ? std::string_view() : text.substr(cut + 1);
    (void)zem::http::mayForwardAuthorization(first, "acme.tarvello.io", target);
    (void)zem::http::checkRedir(std::string(target), {std::string(first)});
    return 0;
}
