#pragma once
// The process-wide configuration store: in-run values over environment (ZEM_ prefix)
// over the configuration file, keys matched without regard to letter case.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "util/error.hpp"

namespace zem::config {

class Store;

// Returns the one store of the process.
Store& store();

// Loads the configuration as the root command's initialiser: `cfgFile` when not
// empty, else the first ".zem.<ext>" in the working folder, then in `home`.
// Read failures are silent; a found file is remembered as the file in use.
void initConfig(const std::string& cfgFile);

}  // namespace zem::config
