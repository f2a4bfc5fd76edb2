#pragma once
// The request steps every handler shares: configuration, one request, the reply printed.

#include <string>
#include <string_view>

#include "api/call.hpp"
#include "api/session.hpp"
#include "http/http.hpp"
#include "http/url.hpp"
#include "json/output.hpp"
#include "util/error.hpp"
#include "util/try.hpp"

namespace zem::api {

// Returns host and token, or ends the command with the configuration error's own text. Handlers
// call it where a missing configuration is to be reported, before the checks that follow it.
http::Connection requireConfig();

// The configuration checked (`requireConfig`), then `call` sent; a failure ends the command
// with "Error running <METHOD> <path>: " and the error, the message of plain reads and deletions
// (after `before`, when given).
http::Response sendOrFailRunning(const Call& call, std::string_view before = {});

// Decodes the reply into `model`; a failure is the command's fatal line (after `before`).
template <class T>
void readReply(const http::Response& resp, T& model, std::string_view before = {}) {
    valueOrFatal(json::parseJSONResponse(resp.body, model), before);
}

// Decodes the reply into `model` and prints it; a failure is the command's fatal line.
template <class T>
void printReply(const http::Response& resp, T& model) {
    valueOrFatal(json::parseAndPrintJSON(resp.body, model));
}

// Prints a value the handler built or collected; a failure is the command's fatal line.
template <class T>
void printModel(const T& model, std::string_view failPrefix = {}) {
    valueOrFatal(json::parseModelAndPrintJSON(model), failPrefix);
}

// The read of list and get commands: GET `path` (and `query`), decoded into `model` and printed.
template <class T>
void getAndPrint(std::string_view path, http::Values query, T& model) {
    printReply(sendOrFailRunning(get(path, std::move(query))), model);
}

// GET `path` (and `query`), decoded into `model`; a failure's line starts with `before`.
template <class T>
void getInto(std::string_view path, http::Values query, T& model, std::string_view before = {}) {
    readReply(sendOrFailRunning(get(path, std::move(query)), before), model, before);
}

// Reads `path` into `model` for a caller that decides itself what a failure means: a missing
// configuration comes back as it is, a refused request as `failPrefix` and the reason, a reply
// that does not decode as the decoder's message.
template <class T>
Result<void> fetchInto(std::string_view path, std::string_view failPrefix, T& model) {
    ZEM_TRY(loadConfig());
    auto resp = send(get(path));
    if (!resp) return fail(std::string(failPrefix) + resp.error().message);
    return json::parseJSONResponse(resp->body, model);
}

// Encodes a body the handler built, with the standard (HTML-escaping) encoder.
template <class T>
std::string encodeBody(const T& body) {
    return json::encodeCompact(body, json::EscapeHTML::yes);
}

}  // namespace zem::api
