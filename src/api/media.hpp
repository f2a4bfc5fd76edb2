#pragma once
// The shared bodies of the media create and replace commands.

#include <string_view>

#include "api/query.hpp"
#include "api/request.hpp"
#include "cli/command.hpp"
#include "http/transfer.hpp"

namespace zem::api {

// Adds --file/-f; required unless `isRequired` is no.
enum class Required { no, yes };
void addDefaultMediaCreateFlags(cli::Command& cmd, Required isRequired = Required::yes);
// Adds the required --file/-f of the replace commands.
void addDefaultMediaReplaceFlags(cli::Command& cmd);

// Uploads the --file with POST (600-second client, `lang` query from --lang when given),
// then decodes and prints the reply into `model`.
template <class T>
void runDefaultMediaCreate(const cli::Command& cmd, std::string_view urlPath, T& model) {
    auto resp = sendOrFail(upload("POST", urlPath, cmd.getString("file"), langQuery(cmd), Timeout::mediaUpload),
                           "Error creating media: ");
    printReply(resp, model);
}

// Uploads the --file with PUT (60-second client), then decodes and prints the reply.
template <class T>
void runDefaultMediaReplace(const cli::Command& cmd, std::string_view urlPath, T& model) {
    auto resp = sendOrFail(upload("PUT", urlPath, cmd.getString("file")), "Error replacing media: ");
    printReply(resp, model);
}

}  // namespace zem::api
