// Writer: any decoded value, printed as the program prints it, must parse again to the same
// compact text.
#include <cstdlib>
#include <string_view>

#include "json/codec.hpp"

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, std::size_t size) {
    std::string_view text(reinterpret_cast<const char*>(data), size);
    zem::json::Value value;
    if (!zem::json::decode(text, value)) return 0;
    auto printed = zem::json::JSONMarshalIndentNoEscape(value, "", "  ");
    if (!printed) return 0;
    zem::json::Value reparsed;
    if (!zem::json::decode(*printed, reparsed)) std::abort();
    auto a = zem::json::marshalCompact(value, zem::json::EscapeHTML::yes);
    auto b = zem::json::marshalCompact(reparsed, zem::json::EscapeHTML::yes);
    if (!a || !b || *a != *b) std::abort();
    return 0;
}
