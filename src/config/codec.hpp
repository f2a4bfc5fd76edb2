#pragma once
// Reading and writing the configuration file formats, each by its own published rules.

#include <optional>
#include <string>
#include <string_view>

#include "config/value.hpp"
#include "util/error.hpp"

namespace zem::config {

enum class Format { json, toml, yaml, properties, hcl, dotenv, ini };

// Lists the file extensions in the order the search tries them.
inline constexpr std::string_view kExtensions[] = {
    "json", "toml", "yaml", "yml", "properties", "props", "prop", "hcl", "tfvars", "dotenv", "env", "ini",
};

// Returns the format an extension (without the dot, letter case as given) stands for.
std::optional<Format> formatForExtension(std::string_view extension);

// Spells a key (lower case) that a run adds to a file the way the format's users write keys:
// upper case in dotenv files, as given elsewhere.
std::string spellNewKey(Format format, std::string_view key);

// Parses a whole file; keys come back as written (callers lower-case them).
Result<Map> decode(Format format, std::string_view text);

// Renders `map` as a whole file, keys in sorted order; fails without output when a value
// cannot be represented in the format.
Result<std::string> encode(Format format, const Map& map);

// One pair per format; each lives in its own source file.
Result<Map> decodeJson(std::string_view text);
Result<std::string> encodeJson(const Map& map);
Result<Map> decodeToml(std::string_view text);
Result<std::string> encodeToml(const Map& map);
Result<Map> decodeYaml(std::string_view text);
Result<std::string> encodeYaml(const Map& map);
Result<Map> decodeProperties(std::string_view text);
Result<std::string> encodeProperties(const Map& map);
Result<Map> decodeHcl(std::string_view text);
Result<std::string> encodeHcl(const Map& map);
Result<Map> decodeDotenv(std::string_view text);
Result<std::string> encodeDotenv(const Map& map);
Result<Map> decodeIni(std::string_view text);
Result<std::string> encodeIni(const Map& map);

}  // namespace zem::config
