/*
 * Turns flag values into query values: an empty language gives no key at all, while an empty list
 * still gives the text "[]".
 */
#include "api/query.hpp"

#include "util/strings.hpp"

namespace zem::api {

http::Values langQuery(const std::string& lang) {
    http::Values query;
    if (!lang.empty()) query["lang"] = {lang};
    return query;
}

std::string bracketedList(const std::vector<std::int64_t>& ids) {
    std::vector<std::string> parts;
    for (auto id : ids) parts.push_back(std::to_string(id));
    return "[" + join(parts, ",") + "]";
}

std::string bracketedList(const std::vector<std::string>& texts) {
    std::vector<std::string> parts;
    // Trimming comes before quoting, so a blank text becomes an empty pair of quotes.
    for (const auto& text : texts) parts.push_back("\"" + std::string(trim(text)) + "\"");
    return "[" + join(parts, ",") + "]";
}

}  // namespace zem::api
