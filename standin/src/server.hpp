#pragma once
// The core of the stand-in: the in-memory data set, the request context the handlers work
// on, the router, and the helpers every family of handlers shares (paging, filters, time
// stamps, record shapes, languages).

#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <regex>
#include <string>
#include <string_view>
#include <vector>

#include "json.hpp"

namespace httplib {
struct Request;
struct Response;
}  // namespace httplib

namespace standin {

struct Options {
    std::string token = "standin-token";
    // How many reads of a progress still show a new report PDF as pending.
    int pdfPendingPolls = 2;
};

// A stored file: its media type and its bytes.
struct Blob {
    std::string type;
    std::string bytes;
};

// The whole data set; every handler runs with `mutex` held.
class Store {
public:
    Store(Json data, Options options);

    Options options;
    std::mutex mutex;
    std::map<std::string, Blob> blobs;

    // The list named `collection` (created empty when the data set has none).
    std::vector<Json>& list(std::string_view collection);
    // The element of `collection` with `id`, or nullptr.
    Json* byId(std::string_view collection, std::int64_t id);
    // A fresh identifier for `collection`, one above the largest in use.
    std::int64_t nextId(std::string_view collection);
    const Json& settings() const { return m_data.get("server"); }

private:
    Json m_data;
};

// A refused request: answered with `status` and the JSON body {"code", "message"}.
struct ApiError {
    int status;
    std::string message;
    int code = 0;  // 0: the status itself
};

[[noreturn]] void badRequest(const std::string& message, int code = 0);
[[noreturn]] void notFound(const std::string& what, std::int64_t id);
[[noreturn]] void conflict(const std::string& message);

// One request as the handlers see it.
struct Ctx {
    const httplib::Request& req;
    httplib::Response& res;
    Store& store;
    std::vector<std::string> params;  // the captures of the route pattern

    // Capture `i` as an identifier (404 when it is no number).
    std::int64_t id(std::size_t i = 0) const;
    bool hasQuery(const std::string& key) const;
    // The first value of query key `key`, or "".
    std::string query(const std::string& key) const;
    std::vector<std::string> queryAll(const std::string& key) const;
    // The request body as JSON (400 when it is not JSON).
    Json body() const;
    // The request body as a JSON object (400 otherwise).
    Json objectBody() const;
    // The `lang` query value, or "".
    std::string lang() const { return query("lang"); }
    // "http://host:port" as the client addressed the server.
    std::string baseUrl() const;

    void send(const Json& value, int status = 200);
    void sendBytes(std::string bytes, const std::string& type);
    void noContent();
};

using Handler = std::function<void(Ctx&)>;

class Router {
public:
    // Adds a route; `pattern` is a path below the root in which "{id}" stands for a number
    // and "{name}" for any segment; a trailing "/?" accepts an optional slash.
    void add(std::string method, const std::string& pattern, Handler handler);
    // Answers the request; false when no route has its path (any method).
    void dispatch(Store& store, const httplib::Request& req, httplib::Response& res) const;

private:
    struct Route {
        std::string method;
        std::string pattern;
        std::regex regex;
        Handler handler;
    };
    std::vector<Route> m_routes;
};

// Every family adds its routes here.
void registerAdminRoutes(Router& router);
void registerInstructionRoutes(Router& router);
void registerContentRoutes(Router& router);
void registerOrderRoutes(Router& router);
void registerProgressRoutes(Router& router);
void registerClassifierRoutes(Router& router);
void registerMediaRoutes(Router& router);

// --- Time stamps ----------------------------------------------------------------------

// The current time as "2024-05-01T08:00:00.000Z".
std::string nowText();
// Milliseconds since the epoch of an RFC 3339 date-time, or nothing.
std::optional<std::int64_t> parseTime(std::string_view text);
// Writes milliseconds since the epoch as "2024-05-01T08:00:00Z".
std::string formatTime(std::int64_t millis);

// A time-range filter "from..to", "..to" or "from..".
struct TimeRange {
    std::optional<std::int64_t> from;
    std::optional<std::int64_t> to;
    bool contains(const Json& value) const;
};
// Reads the range in query key `key` (400 when malformed); nothing when the key is absent.
std::optional<TimeRange> timeRange(const Ctx& ctx, const std::string& key);

// --- Query lists and paging -----------------------------------------------------------

// Reads a bracketed integer list such as "[1,2]" from query key `key` (400 when malformed).
std::optional<std::vector<std::int64_t>> idList(const Ctx& ctx, const std::string& key);
// Reads a bracketed text list such as ["a","b"] from query key `key`.
std::optional<std::vector<std::string>> textList(const Ctx& ctx, const std::string& key);
// Reads "true"/"false" from query key `key` (400 for anything else).
std::optional<bool> boolQuery(const Ctx& ctx, const std::string& key);
// Reads the archive mode "include", "exclude" or "only" (400 otherwise); `fallback` when absent.
std::string archiveMode(const Ctx& ctx, const std::string& key, const std::string& fallback);
bool passesArchiveMode(const std::string& mode, bool archived);
// The paging envelope of `items` for the query's pageIndex and pageSize.
Json page(const Ctx& ctx, const std::vector<Json>& items, int defaultSize = 20);

// Whether `asset` (with "classifierEntryIds") passes the classifier filter keys of the query.
bool passesClassifierFilter(const Ctx& ctx, const Json& asset);

// --- Records --------------------------------------------------------------------------

struct Field {
    const char* key;
    Json fallback;
};
using Shape = std::vector<Field>;
// The record of `shape` filled from `stored`: every key in order, the fallback where absent.
Json shape(const Json& stored, const Shape& fields);

// The text of `value` in `lang`: a locale map picks that language, else `fallback`, else
// the first; anything else is returned as it is.
Json localized(const Json& value, std::string_view lang, std::string_view fallback);
// The language a record is shown in: `lang` when the record has it, else its first locale.
std::string chooseLocale(const Json& locales, std::string_view lang);

// Integer list member `key` of `object` (absent: empty).
std::vector<std::int64_t> intList(const Json& object, std::string_view key);
bool containsId(const Json& list, std::int64_t id);
void removeId(Json& list, std::int64_t id);

// The user's display name, or null.
Json userName(Store& store, const Json& userId);
// Fills the "…UserName" members after the "…By" members of `record`.
void fillUserNames(Store& store, Json& record);

// The classifier entries with identifiers in `asset`'s "classifierEntryIds", as records.
Json attachedEntries(Store& store, const Json& asset);
Json classifierEntryRecord(Store& store, const Json& entry);

// --- Shared between families --------------------------------------------------------------

// The user the token belongs to (the data set's "server.userId", else 1).
std::int64_t actingUser(Store& store);
// Sets "createdAt/By" (when `creating`) and "updatedAt/By" on `record` to now and the acting user.
void stamp(Store& store, Json& record, bool creating);

// The file stored under `key`, made by `make` on first use.
const Blob& storedFile(Store& store, const std::string& key, const std::function<Blob()>& make);
// The multipart form field "file" of the request: its bytes and its file name without folders.
struct Upload {
    std::string filename;
    std::string bytes;
    std::string type;  // by signature
};
Upload uploadedFile(const Ctx& ctx);

Json& instructionOr404(Store& store, std::int64_t id);
// Refuses changes to an instruction version that is not in the state "new" or "in-edit".
void requireEditable(const Json& instruction);
// Copies the steps (with rows and interactions) of `from` into instruction `toId` and returns
// the new step identifiers; `keepPersistent` keeps the version-persistent identities.
std::vector<std::int64_t> copySteps(Store& store, const Json& from, std::int64_t toId, bool keepPersistent);
// The identifier that the next version-persistent object of any kind gets.
std::int64_t nextPersistentId(Store& store);
// The record of a value entered for an interaction in a progress.
Json interactionValueRecord(Store& store, const Json& stored);

}  // namespace standin
