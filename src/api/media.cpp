/*
 * Declares the --file flag of the upload commands and binds it to the caller's string; the flag is
 * added first, since marking and binding refer to it by name.
 */
#include "api/media.hpp"

namespace zem::api {

void addDefaultMediaCreateFlags(cli::Command& cmd, std::string& file, Required isRequired) {
    bool required = isRequired == Required::yes;
    cmd.flags().addText("file", "f", "", required ? "File to upload (required)" : "File to upload");
    if (required) cmd.markRequired("file");
    cmd.bind("file", file);
}

void addDefaultMediaReplaceFlags(cli::Command& cmd, std::string& file) {
    cmd.flags().addText("file", "f", "", "File to upload (required)");
    cmd.markRequired("file");
    cmd.bind("file", file);
}

}  // namespace zem::api
