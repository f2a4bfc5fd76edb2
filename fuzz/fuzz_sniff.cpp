// Content sniffing and the extension rule of downloads.
#include <cstdlib>
#include <string>
#include <string_view>

#include "http/mime.hpp"
#include "http/sniff.hpp"

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, std::size_t size) {
    std::string_view body(reinterpret_cast<const char*>(data), size);
    const std::string type = zem::http::sniffContentType(body);
    if (type.empty()) std::abort();
    static const auto table = zem::http::builtinExtensionTable();
    // The first line names the target, the rest is the body.
    auto cut = body.find('\n');
    const std::string path(body.substr(0, cut == std::string_view::npos ? 0 : cut));
    const std::string target = zem::http::downloadTarget(path, body, table);
    if (!target.starts_with(path)) std::abort();
    return 0;
}
