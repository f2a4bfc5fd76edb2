#pragma once
// The request steps every handler shares: configuration, one request, the reply printed.

#include <optional>
#include <string>
#include <string_view>

#include "api/session.hpp"
#include "http/http.hpp"
#include "http/url.hpp"
#include "json/output.hpp"
#include "util/error.hpp"

namespace zem::api {

// Returns host and token, or ends the command with the configuration error's own text.
http::Connection requireConfig();

// Sends one request with the command's shared (60-second) client to `path` (and `query`) on
// the configured host; returns the reply or the request's error, for callers that decide
// themselves whether a failure ends the command.
Result<http::Response> trySend(const http::Connection& conn, std::string_view method, std::string_view path,
                               const std::optional<std::string>& body, const http::Values& query = {});

// Sends one request like `trySend`; on failure ends the command with `failPrefix` followed by
// the error text.
http::Response sendRequest(const http::Connection& conn, std::string_view method, std::string_view path,
                           const std::optional<std::string>& body, std::string_view failPrefix,
                           const http::Values& query = {});

// Uploads the file at `filePath` to `urlPath` (and `values`) on the configured host with
// `method` through `client`; on failure (also of the configuration) ends the command with
// `failPrefix` and the error.
http::Response uploadFile(std::string_view urlPath, std::string_view method, const http::Values& values,
                          const std::string& filePath, http::Client& client, std::string_view failPrefix);

// Downloads `urlPath` (and `values`) on the configured host into `filepath` (see
// `http::downloadFile`); on failure ends the command with `failPrefix` and the error.
void downloadFile(const std::string& filepath, std::string_view urlPath, const http::Values& values,
                  std::string_view failPrefix);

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

// Sends the one GET of list and get commands to `urlPath` (and `urlValues`); on failure ends
// the command with "Error running GET <path>: " and the error.
http::Response getReply(std::string_view urlPath, const http::Values& urlValues);

// The one-call GET of list and get commands: decodes the reply into `model` and, when
// `printJSON` is yes, prints it.
enum class PrintJSON { no, yes };
template <class T>
void simpleGetRequest(std::string_view urlPath, const http::Values& urlValues, T& model,
                      PrintJSON printJSON = PrintJSON::yes) {
    auto resp = getReply(urlPath, urlValues);
    if (printJSON == PrintJSON::yes) valueOrFatal(json::parseAndPrintJSON(resp.body, model));
    else valueOrFatal(json::parseJSONResponse(resp.body, model));
}

// Encodes a body the handler built, with the standard (HTML-escaping) encoder.
template <class T>
std::string encodeBody(const T& body) {
    return json::encodeCompact(body, json::EscapeHTML::yes);
}

}  // namespace zem::api
