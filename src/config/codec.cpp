/*
 * Maps file extensions to formats and hands each decode or encode call to the function for that
 * format. A caller turns an extension into a Format, passes it with the text to decode, and passes
 * it with the Map to encode. Nothing is kept between calls.
 */
#include "config/codec.hpp"

namespace zem::config {

// The match is exact, so "yml" gives Format::yaml but "YML" gives nullopt. kExtensions in the
// header holds the same names; a new extension belongs in both.
std::optional<Format> formatForExtension(std::string_view extension) {
    // clang-format off
    static constexpr std::pair<std::string_view, Format> kTable[] = {
        {"json", Format::json},             {"toml", Format::toml},
        {"yaml", Format::yaml},             {"yml", Format::yaml},
        {"properties", Format::properties}, {"props", Format::properties}, {"prop", Format::properties},
        {"hcl", Format::hcl},               {"tfvars", Format::hcl},
        {"dotenv", Format::dotenv},         {"env", Format::dotenv},
        {"ini", Format::ini},
    };
    // clang-format on
    for (const auto& [name, format] : kTable)
        if (name == extension) return format;
    return std::nullopt;
}

std::string spellNewKey(Format format, std::string_view key) {
    std::string out(key);
    // Only the ASCII letters a to z change, whatever the locale: "db.host-1" becomes "DB.HOST-1".
    if (format == Format::dotenv)
        for (char& c : out)
            if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return out;
}

Result<Map> decode(Format format, std::string_view text) {
    switch (format) {
        case Format::json: return decodeJson(text);
        case Format::toml: return decodeToml(text);
        case Format::yaml: return decodeYaml(text);
        case Format::properties: return decodeProperties(text);
        case Format::hcl: return decodeHcl(text);
        case Format::dotenv: return decodeDotenv(text);
        case Format::ini: return decodeIni(text);
    }
    // Reached only when `format` holds a value outside the enumerators. The switch has no default,
    // so a compiler can warn when a new format lacks a case.
    return fail("unknown configuration format");
}

Result<std::string> encode(Format format, const Map& map) {
    switch (format) {
        case Format::json: return encodeJson(map);
        case Format::toml: return encodeToml(map);
        case Format::yaml: return encodeYaml(map);
        case Format::properties: return encodeProperties(map);
        case Format::hcl: return encodeHcl(map);
        case Format::dotenv: return encodeDotenv(map);
        case Format::ini: return encodeIni(map);
    }
    return fail("unknown configuration format");
}

}  // namespace zem::config
