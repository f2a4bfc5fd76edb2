// Configuration codecs: the first byte picks the format; whatever decodes and encodes must
// decode again.
#include <cstdlib>
#include <string_view>

#include "config/codec.hpp"

// Decodes the bytes after the first, encodes the result in the same format and aborts if that text
// no longer decodes. Input that does not decode, or a map the format cannot encode, ends the run
// normally.
extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, std::size_t size) {
    using zem::config::Format;
    if (size == 0) return 0;
    static constexpr Format kFormats[] = {Format::json, Format::toml,   Format::yaml, Format::properties,
                                          Format::hcl,  Format::dotenv, Format::ini};
    // The divisor must equal the number of entries above: a first byte of 9 gives index 2, yaml.
    const Format format = kFormats[data[0] % 7];
    std::string_view text(reinterpret_cast<const char*>(data) + 1, size - 1);
    auto map = zem::config::decode(format, text);
    if (!map) return 0;
    auto encoded = zem::config::encode(format, *map);
    if (!encoded) return 0;
    if (!zem::config::decode(format, *encoded)) std::abort();
    return 0;
}
