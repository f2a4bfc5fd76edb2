#pragma once
// File-name extensions of media types, for naming downloaded files.

#include <istream>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace zem::http {

// Maps a media type (lower case, no parameters) to its extensions (lower case, with dot).
using ExtensionTable = std::map<std::string, std::set<std::string>>;

// Returns the built-in table, which holds the types Tarvello serves most.
ExtensionTable builtinExtensionTable();

// Adds the entries of a mime.types file ("type ext ext ..." lines, "#" comments) to `table`.
void addMimeTypes(ExtensionTable& table, std::istream& mimeTypes);

// Returns the built-in table extended by /etc/mime.types, loaded once per process.
const ExtensionTable& systemExtensionTable();

// Returns the extensions of `mediaType` in ascending byte order (parameters ignored).
std::vector<std::string> extensionsByType(std::string_view mediaType, const ExtensionTable& table);
std::vector<std::string> extensionsByType(std::string_view mediaType);

// Returns the path a downloaded `body` is stored under: `filepath` when its extension is
// a known one of the sniffed type, else `filepath` with the first known extension appended.
std::string downloadTarget(const std::string& filepath, std::string_view body, const ExtensionTable& table);
std::string downloadTarget(const std::string& filepath, std::string_view body);

}  // namespace zem::http
