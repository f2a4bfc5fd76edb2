#pragma once
// What a command prints, spelled out for scripts: the names `--fields` accepts with the words
// for their values, and the JSON Schema (draft 2020-12) of the output, both read from the key
// tree a leaf declares (json/describe.hpp), which comes from the decoder's field tables.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "cli/prints.hpp"

namespace zem::json {

// A name `--fields` accepts, dotted for members of nested records (`steps.name`), and the
// words that describe its value ("string or null").
struct FieldName {
    std::string name;
    std::string typeWords;
};

// Returns the words that describe the value of `key`: "integer", "string or null",
// "date-time", "list of object or null", ...
std::string typeWords(const cli::PrintedKey& key);

// Lists the names `--fields` accepts for `record`, in printed order: each key, and after a key
// that holds a record or a list of records the dotted names inside it.
std::vector<FieldName> fieldNames(const cli::PrintedRecord& record);

// Returns the JSON Schema of what `prints` declares, indented by two blanks, titled `title`;
// nothing for a command that prints no JSON. Each record lists `required` and then `properties`
// in printed order and admits no other key; integers carry the range of their C++ type, time
// stamps `"format": "date-time"`, values that may be null the type "null" beside their own.
std::optional<std::string> schemaText(const cli::Prints& prints, std::string_view title);

}  // namespace zem::json
