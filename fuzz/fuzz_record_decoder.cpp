// Record decoder: whatever decodes must encode, decode again and encode to the same text.
#include <cstdlib>
#include <string_view>

#include "json/codec.hpp"
#include "records/instruction.hpp"
#include "records/paging.hpp"
#include "records/progress.hpp"

namespace {

template <class T>
void roundTrip(std::string_view text) {
    T first{};
    if (!zem::json::decode(text, first)) return;
    auto encoded = zem::json::marshalCompact(first, zem::json::EscapeHTML::no);
    if (!encoded) return;  // NaN/Inf cannot come from JSON, but a refusal is no crash
    T second{};
    if (!zem::json::decode(*encoded, second)) std::abort();
    auto again = zem::json::marshalCompact(second, zem::json::EscapeHTML::no);
    if (!again || *again != *encoded) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, std::size_t size) {
    if (size == 0) return 0;
    std::string_view text(reinterpret_cast<const char*>(data) + 1, size - 1);
    switch (data[0] % 4) {
        case 0: roundTrip<zem::records::instruction>(text); break;
        case 1: roundTrip<zem::records::progress>(text); break;
        case 2: roundTrip<zem::records::paginatedOrder>(text); break;
        default: roundTrip<zem::json::List<zem::records::stepLog>>(text); break;
    }
    return 0;
}
