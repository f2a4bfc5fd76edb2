/*
 * Matches HTTP requests to routes and runs their handlers on one JSON document in memory, in which
 * each collection is an array under its name. Router::dispatch locks the store, checks the bearer
 * token and hands the handler a Ctx, through which it reads parameters, query and body and sends
 * its answer. Handlers and helpers refuse a request by throwing ApiError, which dispatch turns
 * into a JSON error. The other functions are shared by handlers for time stamps, filters, paging
 * and record building. Router::add takes no lock, so routes must be in place before requests are
 * served.
 */
#include "server.hpp"

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <set>

#include <httplib.h>

#include "files.hpp"

namespace standin {
namespace {

// Replaces every "{n}" in the strings of `value` with `n`.
Json numbered(const Json& value, std::int64_t n) {
    if (value.isString()) {
        std::string text = value.asString();
        // "Step {n}" with n = 3 becomes "Step 3". The search starts over after each replacement
        // and ends because digits can't form a new "{n}".
        for (std::size_t at; (at = text.find("{n}")) != std::string::npos;) text.replace(at, 3, std::to_string(n));
        return Json(text);
    }
    if (value.isArray()) {
        Json out = Json::array();
        for (const auto& item : value.items()) out.push(numbered(item, n));
        return out;
    }
    if (value.isObject()) {
        Json out = Json::object();
        // Keys are taken over unchanged; placeholders are replaced in values alone.
        for (const auto& key : value.keys()) out[key] = numbered(value.get(key), n);
        return out;
    }
    return value;
}

// Counts the days from 1970-01-01 to a date of the Gregorian calendar. The year is taken to start
// in March, which puts a leap day at its end, so the month lengths before it follow one fixed
// formula.
std::int64_t daysFromCivil(std::int64_t y, unsigned m, unsigned d) {
    y -= m <= 2;
    // Groups of 400 years have 146097 days each. Subtracting 399 from a negative year makes the
    // division round down instead of towards zero, which keeps yoe between 0 and 399.
    const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = unsigned(y - era * 400);
    // March counts as month 0: it gives 2 / 5 = 0 days before it, April 155 / 5 = 31 and May 308 /
    // 5 = 61.
    const unsigned doy = (153 * (m > 2 ? m - 3 : m + 9) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    // For 1970-01-01 the year is 1969, era 4, yoe 369 and doe 135080, so 584388 + 135080 - 719468
    // = 0.
    return era * 146097 + std::int64_t(doe) - 719468;
}

// Reads exactly count digits starting at a position. Signs, blanks and a text that ends too early
// give false, and out must not be used then.
bool digits(std::string_view text, std::size_t at, std::size_t count, int& out) {
    if (at + count > text.size()) return false;
    out = 0;
    for (std::size_t i = at; i < at + count; ++i) {
        if (text[i] < '0' || text[i] > '9') return false;
        out = out * 10 + (text[i] - '0');
    }
    return true;
}

}  // namespace

// --- Store ------------------------------------------------------------------------------

Store::Store(Json data, Options opts) : options(std::move(opts)), m_data(std::move(data)) {
    // "bulk" entries add `count` numbered copies of a template to a collection.
    for (const auto& bulk : m_data.get("bulk").items()) {
        const std::string& collection = bulk.get("collection").asString();
        for (std::int64_t n = 1; n <= bulk.get("count").asInt(); ++n) {
            Json item = numbered(bulk.get("template"), n);
            // The id follows the highest one in the collection and replaces any id in the
            // template. In a collection that ends at id 7, copies 1 to 3 get the ids 8 to 10.
            item["id"] = Json(nextId(collection));
            list(collection).push_back(std::move(item));
        }
    }
    // The templates have done their work, and what stays in the data would otherwise look like one
    // more collection.
    m_data.erase("bulk");
}

// Creates the collection when it is missing, and replaces a value that isn't an array with an
// empty one, so callers need no check. They get the live vector: adding to it may invalidate
// pointers and references to its items.
std::vector<Json>& Store::list(std::string_view collection) {
    Json& value = m_data[collection];
    if (!value.isArray()) value = Json::array();
    return value.items();
}

// Searches from the front and returns the first match, or nullptr. An item without an id counts as
// -1, so a lookup of id 0 doesn't find it.
Json* Store::byId(std::string_view collection, std::int64_t id) {
    for (auto& item : list(collection))
        if (item.get("id").asInt(-1) == id) return &item;
    return nullptr;
}

// One more than the highest id in use, or 1 for an empty collection. Nothing is reserved: the
// caller must add its item before asking again, or it gets the same id twice.
std::int64_t Store::nextId(std::string_view collection) {
    std::int64_t top = 0;
    for (const auto& item : list(collection)) top = std::max(top, item.get("id").asInt());
    return top + 1;
}

// --- Errors -----------------------------------------------------------------------------

void badRequest(const std::string& message, int code) { throw ApiError{400, message, code}; }

// Throws and so does not return; callers rely on this and use the pointer they tested right after
// the check.
void notFound(const std::string& what, std::int64_t id) {
    throw ApiError{404, what + " with id " + std::to_string(id) + " not found"};
}

void conflict(const std::string& message) { throw ApiError{409, message}; }

// --- Ctx --------------------------------------------------------------------------------

std::int64_t Ctx::id(std::size_t i) const {
    const std::string& text = params.at(i);
    std::int64_t value = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    // The {id} placeholder lets through digits with an optional minus sign, so what fails for it
    // is a number too large for 64 bits. That counts as an unknown resource, not as a bad request.
    if (ec != std::errc() || end != text.data() + text.size()) throw ApiError{404, "No resource " + req.path};
    return value;
}

bool Ctx::hasQuery(const std::string& key) const { return req.has_param(key.c_str()); }

// A missing parameter reads as an empty text, so callers that must tell the two apart ask hasQuery
// first.
std::string Ctx::query(const std::string& key) const { return req.get_param_value(key.c_str()); }

// Collects a repeated parameter: states=done&states=paused gives both values, where query() gives
// one.
std::vector<std::string> Ctx::queryAll(const std::string& key) const {
    std::vector<std::string> out;
    auto [from, to] = req.params.equal_range(key);
    for (auto it = from; it != to; ++it) out.push_back(it->second);
    return out;
}

Json Ctx::body() const {
    auto parsed = Json::parse(req.body);
    // badRequest throws, so the line below runs only with a parsed value.
    if (!parsed) badRequest("The request body is not valid JSON: " + parsed.error());
    return *parsed;
}

Json Ctx::objectBody() const {
    Json value = body();
    if (!value.isObject()) badRequest("The request body must be a JSON object");
    return value;
}

// Uses the host the client called, so links built on it lead back the same way; without a Host
// header it falls back to the local address.
std::string Ctx::baseUrl() const {
    std::string host = req.get_header_value("Host");
    return "http://" + (host.empty() ? std::string("127.0.0.1") : host);
}

void Ctx::send(const Json& value, int status) {
    res.status = status;
    res.set_content(value.dump(), "application/json");
}

void Ctx::sendBytes(std::string bytes, const std::string& type) {
    res.status = 200;
    res.set_content(std::move(bytes), type.c_str());
}

void Ctx::noContent() { res.status = 204; }

// --- Router -----------------------------------------------------------------------------

void Router::add(std::string method, const std::string& pattern, Handler handler) {
    // Patterns are written without a leading slash, and this prefix accepts any number of them in
    // the path.
    std::string regex = "/*";
    for (std::size_t i = 0; i < pattern.size();) {
        // Placeholders become capture groups, and their order in the pattern is the order of
        // Ctx::params. They are tested before the single characters below, which would escape the
        // brace and take the placeholder literally.
        if (pattern.compare(i, 4, "{id}") == 0) {
            regex += "(-?[0-9]+)";
            i += 4;
        } else if (pattern.compare(i, 6, "{name}") == 0) {
            regex += "([^/]+)";
            // Keeps "/?" as a regular expression, so a pattern can make a slash optional.
            i += 6;
        } else if (pattern.compare(i, 2, "/?") == 0) {
            regex += "/?";
            i += 2;
        } else {
            char c = pattern[i++];
            // Other characters with a special meaning are escaped, so a dot in a pattern matches
            // just a dot.
            if (std::string_view(".+*?()[]{}|^$\\").find(c) != std::string_view::npos) regex += '\\';
            regex += c;
        }
    }
    m_routes.push_back({std::move(method), pattern, std::regex(regex), std::move(handler)});
}

void Router::dispatch(Store& store, const httplib::Request& req, httplib::Response& res) const {
    // Writes an error as JSON with a code and a message. A code of 0 repeats the HTTP status;
    // another one stands beside it, so a locked progress answers status 400 with code 1402.
    auto fail = [&](int status, const std::string& message, int code) {
        Json body = Json::object();
        body["code"] = Json(code ? code : status);
        body["message"] = Json(message);
        res.status = status;
        res.set_content(body.dump(), "application/json");
    };
    // Held until the answer is written, so requests to one store run one after another, and a
    // handler can keep references into the store while it works. A handler must not lock the mutex
    // itself.
    std::lock_guard lock(store.mutex);
    // Comes before the route search, so without the token an unknown path also answers 401 and not
    // 404.
    if (req.get_header_value("Authorization") != "Bearer " + store.options.token)
        return fail(401, "Unauthorized: missing or unknown bearer token", 0);
    bool pathKnown = false;
    for (const auto& route : m_routes) {
        std::smatch match;
        if (!std::regex_match(req.path, match, route.regex)) continue;
        // Remembers that the path exists under some method. The search goes on because the same
        // path may be added again for another method; if none fits, the answer is 405 instead of
        // 404.
        pathKnown = true;
        if (route.method != req.method) continue;
        Ctx ctx{req, res, store, {}};
        // Group 0 is the whole path, so the placeholders start at 1: "/api/progress/12/lock" puts
        // "12" into params[0].
        for (std::size_t i = 1; i < match.size(); ++i) ctx.params.push_back(match[i].str());
        // Turns ApiError into an answer; other exceptions pass on to the caller. Changes made to
        // the store before the throw are not undone, so handlers should finish their checks before
        // they write.
        try {
            route.handler(ctx);
        } catch (const ApiError& error) {
            fail(error.status, error.message, error.code);
        }
        return;
    }
    if (pathKnown) return fail(405, "Method " + req.method + " is not allowed on " + req.path, 0);
    fail(404, "No resource " + req.path, 0);
}

// --- Time stamps ------------------------------------------------------------------------

std::string nowText() {
    using namespace std::chrono;
    // The current time in UTC with three digits of milliseconds, a form that parseTime reads back.
    auto millis = duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
    std::time_t seconds = millis / 1000;
    std::tm tm{};
    gmtime_r(&seconds, &tm);
    char buf[80];
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02dT%02d:%02d:%02d.%03dZ", tm.tm_year + 1900, tm.tm_mon + 1,
                  tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec, int(millis % 1000));
    return buf;
}

// Reads an ISO 8601 time stamp into milliseconds since 1970 in UTC, or gives nullopt. Date, time
// and zone are required, and the fraction is optional.
std::optional<std::int64_t> parseTime(std::string_view text) {
    int year, month, day, hour, minute, second;
    // The length is tested before the separators are read at their fixed places, so no index runs
    // past the end of a short text.
    if (!digits(text, 0, 4, year) || text.size() < 19 || text[4] != '-' || !digits(text, 5, 2, month) ||
        text[7] != '-' || !digits(text, 8, 2, day) || (text[10] != 'T' && text[10] != 't') ||
        !digits(text, 11, 2, hour) || text[13] != ':' || !digits(text, 14, 2, minute) || text[16] != ':' ||
        !digits(text, 17, 2, second))
        return std::nullopt;
    // 60 is let through as a leap second and counts as the first second of the next minute.
    if (month < 1 || month > 12 || day < 1 || day > 31 || hour > 23 || minute > 59 || second > 60)
        return std::nullopt;
    std::size_t at = 19;
    std::int64_t millis = 0;
    if (at < text.size() && text[at] == '.') {
        ++at;
        // The first digit is worth 100 ms, the next 10, then 1, and further ones 0: ".5" gives 500
        // and ".1239" gives 123.
        std::int64_t scale = 100;
        std::size_t start = at;
        while (at < text.size() && text[at] >= '0' && text[at] <= '9') {
            millis += (text[at] - '0') * scale;
            scale /= 10;
            ++at;
        }
        if (at == start) return std::nullopt;
    }
    std::int64_t offset = 0;
    if (at < text.size() && (text[at] == 'Z' || text[at] == 'z')) {
        ++at;
    } else if (at < text.size() && (text[at] == '+' || text[at] == '-')) {
        int oh, om;
        if (!digits(text, at + 1, 2, oh) || at + 3 >= text.size() || text[at + 3] != ':' ||
            !digits(text, at + 4, 2, om))
            return std::nullopt;
        // The zone's distance from UTC in seconds, subtracted at the end: 12:00:00+02:00 has an
        // offset of 7200 and means 10:00:00 UTC.
        offset = (oh * 60 + om) * 60 * std::int64_t(text[at] == '-' ? -1 : 1);
        at += 6;
    } else {
        return std::nullopt;
    }
    // Text left over after the zone makes the whole time stamp invalid.
    if (at != text.size()) return std::nullopt;
    std::int64_t days = daysFromCivil(year, unsigned(month), unsigned(day));
    return ((days * 86400 + hour * 3600 + minute * 60 + second) - offset) * 1000 + millis;
}

// Formats milliseconds as UTC in whole seconds; the fraction is dropped, not rounded.
std::string formatTime(std::int64_t millis) {
    std::time_t seconds = millis / 1000;
    std::tm tm{};
    gmtime_r(&seconds, &tm);
    char buf[80];
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02dT%02d:%02d:%02dZ", tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday,
                  tm.tm_hour, tm.tm_min, tm.tm_sec);
    return buf;
}

// Both ends belong to the range, and an end that isn't set is open. A record without a readable
// time stamp lies outside every range, so filtering by time drops it.
bool TimeRange::contains(const Json& value) const {
    auto at = parseTime(value.asString());
    if (!at) return false;
    return (!from || *at >= *from) && (!to || *at <= *to);
}

// Nullopt means the parameter is absent and there is nothing to filter. Either end may be left
// open but not both, and a start later than the end is accepted and matches nothing.
std::optional<TimeRange> timeRange(const Ctx& ctx, const std::string& key) {
    if (!ctx.hasQuery(key)) return std::nullopt;
    std::string text = ctx.query(key);
    auto dots = text.find("..");
    // Throws through badRequest, so the code after a call to it can rely on the tested condition.
    auto refuse = [&] {
        badRequest("Invalid time range for " + key + ": \"" + text +
                   "\"; use from..to or ..to with ISO 8601 time stamps");
    };
    if (dots == std::string::npos) refuse();
    TimeRange range;
    std::string from = text.substr(0, dots), to = text.substr(dots + 2);
    if (from.empty() && to.empty()) refuse();
    // The condition stores the parsed end in the range and tests it in one step, so an unreadable
    // time stamp is refused and not taken for an open end.
    if (!from.empty() && !(range.from = parseTime(from))) refuse();
    if (!to.empty() && !(range.to = parseTime(to))) refuse();
    return range;
}

// --- Query lists and paging -------------------------------------------------------------

std::optional<std::vector<std::int64_t>> idList(const Ctx& ctx, const std::string& key) {
    // An absent parameter gives nullopt and "[]" gives an empty list. The filters in this file and
    // in the progress list treat both as no filter.
    if (!ctx.hasQuery(key)) return std::nullopt;
    auto parsed = Json::parse(ctx.query(key));
    if (!parsed || !parsed->isArray()) badRequest("Query parameter " + key + " must be a list such as [1,2]");
    std::vector<std::int64_t> out;
    for (const auto& item : parsed->items()) {
        if (!item.isInt()) badRequest("Query parameter " + key + " must hold integers");
        out.push_back(item.asInt());
    }
    return out;
}

std::optional<std::vector<std::string>> textList(const Ctx& ctx, const std::string& key) {
    if (!ctx.hasQuery(key)) return std::nullopt;
    auto parsed = Json::parse(ctx.query(key));
    if (!parsed || !parsed->isArray()) badRequest("Query parameter " + key + " must be a list such as [\"a\"]");
    std::vector<std::string> out;
    for (const auto& item : parsed->items()) {
        // One item of another type refuses the whole list, so callers don't have to deal with a
        // partly read one.
        if (!item.isString()) badRequest("Query parameter " + key + " must hold texts");
        out.push_back(item.asString());
    }
    return out;
}

// Three outcomes: true, false, or nullopt when absent, so the caller picks its own default. Other
// spellings such as "1" or "True" are refused, and badRequest throws, so the end of the function
// isn't reached.
std::optional<bool> boolQuery(const Ctx& ctx, const std::string& key) {
    if (!ctx.hasQuery(key)) return std::nullopt;
    std::string text = ctx.query(key);
    if (text == "true") return true;
    if (text == "false") return false;
    badRequest("Query parameter " + key + " must be true or false, not \"" + text + "\"");
}

// The fallback is returned unchecked, so the caller must pass one of the three modes itself.
std::string archiveMode(const Ctx& ctx, const std::string& key, const std::string& fallback) {
    if (!ctx.hasQuery(key)) return fallback;
    std::string mode = ctx.query(key);
    if (mode != "include" && mode != "exclude" && mode != "only")
        badRequest("Query parameter " + key + " must be include, exclude or only, not \"" + mode + "\"");
    return mode;
}

bool passesArchiveMode(const std::string& mode, bool archived) {
    if (mode == "only") return archived;
    if (mode == "exclude") return !archived;
    return true;
}

// Cuts one page out of a finished list and wraps it with its index and size. The envelope holds no
// total count, so a client sees the end by a short or empty page.
Json page(const Ctx& ctx, const std::vector<Json>& items, int defaultSize) {
    auto number = [&](const std::string& key, std::int64_t fallback) {
        if (!ctx.hasQuery(key)) return fallback;
        std::string text = ctx.query(key);
        std::int64_t value = 0;
        auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
        if (ec != std::errc() || end != text.data() + text.size())
            badRequest("Query parameter " + key + " must be an integer, not \"" + text + "\"");
        return value;
    };
    std::int64_t index = number("pageIndex", 0);
    std::int64_t size = number("pageSize", defaultSize);
    if (index < 0) badRequest("pageIndex must not be negative");
    // The limits also apply to the default size a caller passes in.
    if (size < 1 || size > 200) badRequest("pageSize must be between 1 and 200");
    Json envelope = Json::object();
    envelope["pageIndex"] = Json(index);
    envelope["pageSize"] = Json(size);
    Json pageItems = Json::array();
    // With pageIndex 2, pageSize 25 and 60 items, this takes items 50 to 59. A page past the end
    // is an empty list and not an error.
    for (std::int64_t i = index * size; i < std::int64_t(items.size()) && i < (index + 1) * size; ++i)
        pageItems.push(items[std::size_t(i)]);
    envelope["items"] = pageItems;
    return envelope;
}

// Decides whether a record passes the classifier filter of the request. Entry ids and classifier
// ids are tested one by one, and "union" or "intersection" joins the results.
bool passesClassifierFilter(const Ctx& ctx, const Json& asset) {
    auto entryIds = idList(ctx, "selectedClassifierEntryIds");
    auto classifierIds = idList(ctx, "selectedClassifierIds");
    std::string combination = ctx.hasQuery("classifierCombination") ? ctx.query("classifierCombination") : "intersection";
    if (combination != "union" && combination != "intersection")
        badRequest("classifierCombination must be union or intersection, not \"" + combination + "\"");
    bool children = boolQuery(ctx, "includeClassifierChildren").value_or(false);
    bool parents = boolQuery(ctx, "includeClassifierParents").value_or(false);
    if ((!entryIds || entryIds->empty()) && (!classifierIds || classifierIds->empty())) return true;

    std::vector<std::int64_t> attached = intList(asset, "classifierEntryIds");
    std::set<std::int64_t> attachedClassifiers;
    // A classifier counts as attached when at least one of its entries is. Attached ids without a
    // stored entry are skipped.
    for (auto id : attached)
        if (const Json* entry = ctx.store.byId("classifierEntries", id))
            attachedClassifiers.insert(entry->get("externalClassifierId").asInt());
    // An entry counts as present when it, or (when asked) one of its children or its
    // parent, is attached.
    auto entryPresent = [&](std::int64_t wanted) {
        for (auto id : attached) {
            if (id == wanted) return true;
            const Json* entry = ctx.store.byId("classifierEntries", id);
            if (!entry) continue;
            // Say entry 5 has parent 2. Asking for 2 finds a record with 5 attached when children
            // are included; asking for 5 finds one with 2 attached when parents are. Both look one
            // level away, not further.
            if (children && entry->get("parentId").asInt(-1) == wanted) return true;
            if (parents) {
                const Json* parentOfWanted = ctx.store.byId("classifierEntries", wanted);
                if (parentOfWanted && parentOfWanted->get("parentId").asInt(-1) == id) return true;
            }
        }
        return false;
    };
    // Not empty here, because the early return covers the case without ids. With entries [1,2] and
    // classifier [7], a record that has 1 and 7 gives true, false, true: it passes a union and
    // fails an intersection.
    std::vector<bool> results;
    for (auto id : entryIds.value_or(std::vector<std::int64_t>{})) results.push_back(entryPresent(id));
    for (auto id : classifierIds.value_or(std::vector<std::int64_t>{})) results.push_back(attachedClassifiers.count(id) > 0);
    if (combination == "union") return std::find(results.begin(), results.end(), true) != results.end();
    return std::find(results.begin(), results.end(), false) == results.end();
}

// --- Records ----------------------------------------------------------------------------

Json shape(const Json& stored, const Shape& fields) {
    Json out = Json::object();
    for (const auto& field : fields) {
        const Json* value = stored.find(field.key);
        out[field.key] = value ? *value : field.fallback;
    }
    return out;
}

// A plain value is returned as it is. For an object of translations the order is the wanted
// language, the fallback, then the first one there is; an empty object gives null.
Json localized(const Json& value, std::string_view lang, std::string_view fallback) {
    if (!value.isObject()) return value;
    if (const Json* found = value.find(lang)) return *found;
    if (const Json* found = value.find(fallback)) return *found;
    if (!value.keys().empty()) return value.get(value.keys().front());
    return Json();
}

// Returns lang when the list has it, else the first locale, else "en", so callers get a usable
// code in each case.
std::string chooseLocale(const Json& locales, std::string_view lang) {
    for (const auto& locale : locales.items())
        if (locale.asString() == lang) return std::string(lang);
    if (!locales.items().empty()) return locales.items().front().asString();
    return "en";
}

// The ids are a copy, so a caller may change the list in the record while it walks through them.
std::vector<std::int64_t> intList(const Json& object, std::string_view key) {
    std::vector<std::int64_t> out;
    for (const auto& item : object.get(key).items()) out.push_back(item.asInt());
    return out;
}

bool containsId(const Json& list, std::int64_t id) {
    for (const auto& item : list.items())
        if (item.asInt(-1) == id) return true;
    return false;
}

// Removes every occurrence and keeps the order of the rest; an id that isn't in the list changes
// nothing.
void removeId(Json& list, std::int64_t id) {
    auto& items = list.items();
    items.erase(std::remove_if(items.begin(), items.end(), [&](const Json& item) { return item.asInt(-1) == id; }),
                items.end());
}

// Null stands for both "no user set" and "user not found"; neither is an error.
Json userName(Store& store, const Json& userId) {
    if (!userId.isInt()) return Json();
    const Json* user = store.byId("users", userId.asInt());
    if (!user) return Json();
    return user->get("name");
}

// Works in place on the pairs a record has and skips the others. A name already in the record is
// overwritten, with null if the user is unknown.
void fillUserNames(Store& store, Json& record) {
    for (const char* prefix : {"createdBy", "updatedBy", "reviewedBy", "archivedBy", "assignee", "subAssignee"}) {
        // Keys ending in "By" hold the id themselves, while the others take "Id": createdBy goes
        // with createdByUserName, but assigneeId with assigneeUserName.
        std::string idKey = std::string(prefix) + (std::string_view(prefix).ends_with("By") ? "" : "Id");
        std::string nameKey = std::string(prefix) + "UserName";
        if (record.has(idKey) && record.has(nameKey)) record[nameKey] = userName(store, record.get(idKey));
    }
}

Json classifierEntryRecord(Store& store, const Json& entry) {
    static const Shape kShape = {
        {"id", 0},           {"name", nullptr},      {"externalClassifierId", 0}, {"data", nullptr},
        {"createdAt", ""},   {"createdBy", nullptr}, {"createdByUserName", nullptr}, {"updatedAt", ""},
        {"updatedBy", nullptr}, {"archived", false}, {"updatedByUserName", nullptr},
    };
    Json out = shape(entry, kShape);
    fillUserNames(store, out);
    return out;
}

Json attachedEntries(Store& store, const Json& asset) {
    Json out = Json::array();
    // Follows the order of the ids in the record and leaves out those whose entry no longer
    // exists.
    for (auto id : intList(asset, "classifierEntryIds"))
        if (const Json* entry = store.byId("classifierEntries", id)) out.push(classifierEntryRecord(store, *entry));
    return out;
}

// --- Shared between families ------------------------------------------------------------

std::int64_t actingUser(Store& store) { return store.settings().get("userId").asInt(1); }

// Sets who and when on a record. The time is taken once, so a new record has equal createdAt and
// updatedAt. User names are not written here; fillUserNames adds them when a record is answered.
void stamp(Store& store, Json& record, bool creating) {
    std::string now = nowText();
    if (creating) {
        record["createdAt"] = Json(now);
        record["createdBy"] = Json(actingUser(store));
    }
    record["updatedAt"] = Json(now);
    record["updatedBy"] = Json(actingUser(store));
}

// Calls make only if no file is stored under the key yet, then keeps the result, so later calls
// give the same bytes. The key must therefore name everything the content should depend on.
const Blob& storedFile(Store& store, const std::string& key, const std::function<Blob()>& make) {
    auto found = store.blobs.find(key);
    if (found == store.blobs.end()) found = store.blobs.emplace(key, make()).first;
    return found->second;
}

Upload uploadedFile(const Ctx& ctx) {
    if (!ctx.req.is_multipart_form_data() || !ctx.req.has_file("file"))
        badRequest("A multipart/form-data body with the file in the form field \"file\" is required");
    auto part = ctx.req.get_file_value("file");
    std::string name = part.filename;
    // Cuts off a folder part with either kind of slash: both "a/b.png" and "a\b.png" become
    // "b.png". A name ending in a slash is empty afterwards and is refused below.
    if (auto slash = name.find_last_of("/\\"); slash != std::string::npos) name = name.substr(slash + 1);
    if (name.empty()) badRequest("The uploaded file has no file name");
    if (part.content.empty()) badRequest("The uploaded file \"" + name + "\" is empty");
    // The type is worked out from the content; the one the client sent along is not used.
    return {name, part.content, sniffType(part.content)};
}

Json& instructionOr404(Store& store, std::int64_t id) {
    Json* found = store.byId("instructions", id);
    if (!found) notFound("Instruction", id);
    return *found;
}

// To be called before an instruction is changed. It returns quietly in the states "new" and
// "in-edit" and throws error 1101 in any other.
void requireEditable(const Json& instruction) {
    const std::string& state = instruction.get("state").asString();
    if (state != "new" && state != "in-edit")
        badRequest("Instruction " + std::to_string(instruction.get("id").asInt()) + " is in the state \"" + state +
                       "\" and cannot be changed; only versions in \"new\" or \"in-edit\" can",
                   1101);
}

// Steps, rows, interactions and the choices inside them share one number range, so all of them are
// searched. The first id given out is 1001; if a choice holds the highest, say 1040, the next is
// 1041. Store the id before asking for another, or the same one comes back.
std::int64_t nextPersistentId(Store& store) {
    std::int64_t top = 1000;
    for (const char* collection : {"steps", "rows", "interactions"})
        for (const auto& item : store.list(collection)) {
            top = std::max(top, item.get("versionPersistentId").asInt());
            for (const auto& choice : item.get("choices").items())
                top = std::max(top, choice.get("versionPersistentId").asInt());
        }
    return top + 1;
}

}  // namespace standin
