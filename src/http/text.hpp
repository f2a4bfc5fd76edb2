#pragma once
// Text forms shared by the HTTP helpers' error messages.

#include <string>
#include <string_view>

#include "util/strings.hpp"

namespace zem::http {

// Error messages quote URLs and header names with the one quoting helper, so they stay on one line.
using zem::quote;

// Returns the system's message for `errorNumber` starting in lower case
// ("no such file or directory"), as file errors are worded in this program.
std::string systemErrorText(int errorNumber);

// Returns "<operation> <path>: <system message>", the form of every file error.
std::string fileErrorText(std::string_view operation, std::string_view path, int errorNumber);

}  // namespace zem::http
