#pragma once
// Query values that several command families build the same way.

#include <cstdint>
#include <string>
#include <vector>

#include "cli/command.hpp"
#include "http/url.hpp"

namespace zem::api {

// Returns the query `lang` from `lang` (the --lang flag) when it is not empty; empty otherwise.
http::Values langQuery(const std::string& lang);

// Writes integers as one query value in the bracket form Tarvello's list filters take: "[4,17]".
std::string bracketedList(const std::vector<std::int64_t>& ids);

// Writes texts in the bracket form, each trimmed and in double quotes: ["ord-1","12"].
// Tarvello reads the elements as they stand, so nothing inside is escaped.
std::string bracketedList(const std::vector<std::string>& texts);

}  // namespace zem::api
