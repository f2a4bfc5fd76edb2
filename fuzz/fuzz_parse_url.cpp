// parseURL and the Location resolution on arbitrary text.
#include <string_view>

#include "http/url.hpp"

// Passes the same bytes to the URL parser, the reference resolver and the host and port helpers.
// Results are discarded, so the target detects crashes and sanitizer reports, not wrong answers.
extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, std::size_t size) {
    std::string_view text(reinterpret_cast<const char*>(data), size);
    if (auto url = zem::http::parseURL(text)) {
        url->path = "api/unit";
        (void)url->str();
        (void)url->hostname();
    }
    (void)zem::http::resolveReference("https://acme.example.io/api/unit?x=1", text);
    (void)zem::http::hostnameOf(zem::http::hostPortOf(text));
    (void)zem::http::portOf(text);
    return 0;
}
