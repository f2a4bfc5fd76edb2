#pragma once
// The shared bodies of the media create and replace commands.

#include <string_view>

#include "api/query.hpp"
#include "api/request.hpp"
#include "cli/command.hpp"
#include "http/transfer.hpp"

namespace zem::api {

// Adds --file/-f, bound to `file`; required unless `isRequired` is no.
enum class Required { no, yes };
void addDefaultMediaCreateFlags(cli::Command& cmd, std::string& file, Required isRequired = Required::yes);
// Adds the required --file/-f of the replace commands, bound to `file`.
void addDefaultMediaReplaceFlags(cli::Command& cmd, std::string& file);

// Uploads `file` with POST (600-second client, `lang` query when not empty), then decodes and
// prints the reply into `model`.
template <class T>
void runDefaultMediaCreate(const std::string& file, const std::string& lang, std::string_view urlPath, T& model) {
    auto resp = sendOrFail(upload("POST", urlPath, file, langQuery(lang), Timeout::mediaUpload), "Error creating media: ");
    printReply(resp, model);
}

// Uploads `file` with PUT (60-second client), then decodes and prints the reply.
template <class T>
void runDefaultMediaReplace(const std::string& file, std::string_view urlPath, T& model) {
    auto resp = sendOrFail(upload("PUT", urlPath, file), "Error replacing media: ");
    printReply(resp, model);
}

}  // namespace zem::api
