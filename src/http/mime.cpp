/*
 * Chooses the name a downloaded body is stored under from the bytes themselves. The body is
 * sniffed for a media type, the type is reduced to its bare lower-case form and looked up in a
 * table of extensions, and the path is then kept or extended. The overloads without a table
 * argument share one process-wide table.
 */
#include "http/mime.hpp"

#include <fstream>
#include <sstream>

#include "http/sniff.hpp"
#include "util/strings.hpp"

namespace zem::http {
namespace {

// Strips parameters and letter case: "Text/HTML; charset=utf-8" -> "text/html".
std::string bareMediaType(std::string_view mediaType) {
    return toLower(trim(mediaType.substr(0, mediaType.find(';'))));
}

}  // namespace

ExtensionTable builtinExtensionTable() {
    return ExtensionTable{
        {"application/json", {".json"}},
        {"application/pdf", {".pdf"}},
        {"application/wasm", {".wasm"}},
        {"image/avif", {".avif"}},
        {"image/gif", {".gif"}},
        {"image/jpeg", {".jpeg", ".jpg"}},
        {"image/png", {".png"}},
        {"image/svg+xml", {".svg"}},
        {"image/webp", {".webp"}},
        {"text/css", {".css"}},
        {"text/html", {".htm", ".html"}},
        {"text/javascript", {".js", ".mjs"}},
        {"text/xml", {".xml"}},
    };
}

void addMimeTypes(ExtensionTable& table, std::istream& mimeTypes) {
    std::string line;
    while (std::getline(mimeTypes, line)) {
        std::istringstream fields(line);
        std::string type;
        if (!(fields >> type) || type[0] == '#') continue;
        std::string bare = bareMediaType(type);
        if (bare.empty()) continue;
        std::vector<std::string> extensions;
        for (std::string ext; fields >> ext;) {
            if (ext[0] == '#') break;
            extensions.push_back("." + toLower(ext));
        }
        if (extensions.empty()) continue;
        // Merges into the set already there: a line "image/jpeg jpe jpg" adds ".jpe" and keeps
        // ".jpeg" and ".jpg" once each.
        table[bare].insert(extensions.begin(), extensions.end());
    }
}

const ExtensionTable& systemExtensionTable() {
    // A function-local static is initialised once even under concurrent first calls; if the file
    // cannot be opened, the built-in entries stand alone.
    static const ExtensionTable kTable = [] {
        ExtensionTable table = builtinExtensionTable();
        std::ifstream file("/etc/mime.types");
        if (file) addMimeTypes(table, file);
        return table;
    }();
    return kTable;
}

std::vector<std::string> extensionsByType(std::string_view mediaType, const ExtensionTable& table) {
    auto found = table.find(bareMediaType(mediaType));
    if (found == table.end()) return {};
    return {found->second.begin(), found->second.end()};
}

std::vector<std::string> extensionsByType(std::string_view mediaType) {
    return extensionsByType(mediaType, systemExtensionTable());
}

std::string downloadTarget(const std::string& filepath, std::string_view body, const ExtensionTable& table) {
    auto known = extensionsByType(sniffContentType(body), table);
    if (known.empty()) return filepath;
    // Without a slash, rfind gives npos and npos + 1 wraps to 0, so the whole path is the last
    // element. Cutting here first keeps the dot of a directory, as in "v1.2/report", from passing
    // for an extension.
    auto lastElement = std::string_view(filepath).substr(filepath.rfind('/') + 1);
    auto dot = lastElement.rfind('.');
    if (dot != std::string_view::npos) {
        std::string own(lastElement.substr(dot));
        for (const auto& ext : known) {
            if (ext == own) return filepath;
        }
    }
    // The set's order decides: with the built-in entries, a body sniffed as image/jpeg turns
    // "photo" into "photo.jpeg", since ".jpeg" sorts before ".jpg".
    return filepath + known.front();
}

std::string downloadTarget(const std::string& filepath, std::string_view body) {
    return downloadTarget(filepath, body, systemExtensionTable());
}

}  // namespace zem::http
