// The classifier and classifier-filter commands: the listing queries, reading one classifier,
// archiving with PUT, and the printed records.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cases.hpp"

namespace zem::e2e {
namespace {

// A classifier as the server sends it: an extra key, missing keys, nulls, HTML characters.
const std::string kClassifierReply =
    R"({"id": 4, "name": "Plants & <x>", "level": 2, "mainProperty": "a & b", "primaryKeyProperty": null,)"
    R"( "columns": ["id", "name"], "createdAt": "2021-01-02T03:04:05Z", "createdBy": 7,)"
    R"( "updatedAt": "yesterday", "archived": true, "rows": 12})";
const std::string kClassifierPrinted = R"({
  "id": 4,
  "name": "Plants & <x>",
  "level": 2,
  "mainProperty": "a \u0026 b",
  "primaryKeyProperty": null,
  "columns": [
    "id",
    "name"
  ],
  "createdAt": "2021-01-02T03:04:05Z",
  "createdBy": 7,
  "createdByUserName": null,
  "updatedAt": "yesterday",
  "updatedBy": null,
  "updatedByUserName": null,
  "archived": true
}
)";
// The record printed for the reply `{}`, which pins the default of each field. `id` falls back to
// 0, `name` and the two time stamps to an empty string and `archived` to false, while the
// remaining fields become null. `columns` is null and not `[]`, so a missing list stays distinct
// from an empty one.
const std::string kEmptyClassifierPrinted = R"({
  "id": 0,
  "name": "",
  "level": null,
  "mainProperty": null,
  "primaryKeyProperty": null,
  "columns": null,
  "createdAt": "",
  "createdBy": null,
  "createdByUserName": null,
  "updatedAt": "",
  "updatedBy": null,
  "updatedByUserName": null,
  "archived": false
}
)";

// A filter: time stamps are printed in UTC with milliseconds.
const std::string kFilterReply =
    R"({"id": 2, "name": "Line 1", "selectedClassifierEntryIds": [5, 6], "selectedClassifierIds": [],)"
    R"( "includeClassifierParents": true, "includeClassifierChildren": false, "classifierCombination": "union",)"
    R"( "createdAt": "2019-07-23T13:10:11+02:00", "createdBy": 1, "createdByUserName": "Ann",)"
    R"( "updatedAt": "2018-10-04T10:35:52.98456Z", "archived": false})";
// Here the time stamps are parsed, unlike those of a classifier: 13:10:11+02:00 becomes
// 11:10:11.000Z, with the milliseconds written even when they are zero. Longer fractions are cut,
// not rounded: 52.98456 seconds gives 52.984, where rounding would give 52.985. An empty list in
// the reply is printed as `[]`, and the absent `updatedBy` and `updatedByUserName` as null.
const std::string kFilterPrinted = R"({
  "id": 2,
  "name": "Line 1",
  "selectedClassifierEntryIds": [
    5,
    6
  ],
  "selectedClassifierIds": [],
  "includeClassifierParents": true,
  "includeClassifierChildren": false,
  "classifierCombination": "union",
  "createdAt": "2019-07-23T11:10:11.000Z",
  "createdBy": 1,
  "createdByUserName": "Ann",
  "updatedAt": "2018-10-04T10:35:52.984Z",
  "updatedBy": null,
  "updatedByUserName": null,
  "archived": false
}
)";

// Builds the stub for the classifier listing when a case cares about the query and the body. The
// status is left at the default of `Stub`, so the case that needs a 401 spells out its own stub
// instead.
Stub listReply(std::string query, std::string body) {
    // Both strings are taken by value and moved into the stub, so callers can pass literals or
    // joined temporaries. `query` is written in its encoded form, without the leading question
    // mark.
    return Stub{.method = "GET", .path = "/api/external-classifier", .query = std::move(query), .body = std::move(body)};
}

// Follows the flags of `classifier ls` into the query string, and the reply back to the printed
// list. Both query keys are sent even when no flag is given, so the defaults `archived=exclude`
// and `includePivot=false` are part of the request.
TEST(ClassifierLs, Queries) {
    // The order matters: the full record comes first and the empty one second, as in the array
    // `[kClassifierReply, {}]` that the first case serves.
    const std::string twoPrinted = printedList({kClassifierPrinted, kEmptyClassifierPrinted});
    // The mode given to `--archived` is not checked against a list of allowed words, only encoded:
    // `some thing` travels as `some+thing`. A reply of `null` prints `null` and `[]` prints `[]`,
    // but an object is a decoding error that quotes the reply. In the `-a --archived=exclude` case
    // the value equals the default and is still refused, so what counts is that the flag was
    // given. That case is also unconfigured, which shows that the clash is reported ahead of the
    // missing configuration.
    const std::vector<Case> cases = {
        {.name = "defaults: archived excluded, no pivots, keys sorted",
         .args = {"classifier", "ls"},
         .stubs = {listReply("archived=exclude&includePivot=false", "[" + kClassifierReply + ", {}]")},
         .out = twoPrinted,
         .requests = {{"GET", "/api/external-classifier", "archived=exclude&includePivot=false"}}},
        {.name = "pivots and only archived, through the alias",
         .args = {"class", "list", "--include-pivot", "--archived=only"},
         .stubs = {listReply("archived=only&includePivot=true", "[]")},
         .out = "[]\n",
         .requests = {{"GET", "/api/external-classifier", "archived=only&includePivot=true"}}},
        {.name = "the archive mode is sent as typed, arguments ignored",
         .args = {"classifier", "ls", "--archived=some thing", "x", "y"},
         .stubs = {listReply("archived=some+thing&includePivot=false", "[]")},
         .out = "[]\n",
         .requests = {{"GET", "/api/external-classifier", "archived=some+thing&includePivot=false"}}},
        {.name = "deprecated --all includes archived classifiers",
         .args = {"classifier", "ls", "-a"},
         .stubs = {listReply("archived=include&includePivot=false", "null")},
         .out = "null\n",
         .err = "Flag --all has been deprecated, please use --archived=include instead\n",
         .requests = {{"GET", "/api/external-classifier", "archived=include&includePivot=false"}}},
        {.name = "--all with --archived, even its default, stops before any request",
         .args = {"classifier", "ls", "-a", "--archived=exclude"},
         .err = "Flag --all has been deprecated, please use --archived=include instead\n"
                "Use either --all or --archived flag\n",
         .status = 1,
         .configured = false},
        {.name = "a reply that is no list",
         .args = {"classifier", "ls"},
         .stubs = {listReply("archived=exclude&includePivot=false", R"({"items":[]})")},
         .err = "Error parsing response from server: <*>\nOriginal response: {\"items\":[]}\n",
         .status = 1,
         .requests = {{"GET", "/api/external-classifier", "archived=exclude&includePivot=false"}}},
        {.name = "server error",
         .args = {"classifier", "ls"},
         .stubs = {Stub{.method = "GET", .path = "/api/external-classifier", .status = 401}},
         .err = "Error running GET api/external-classifier: Not authenticated. Maybe token expired or got revoked?\n"
                "Request url: {url}/api/external-classifier?archived=exclude&includePivot=false\n",
         .status = 1,
         .requests = {{"GET", "/api/external-classifier", "archived=exclude&includePivot=false"}}},
        {.name = "unconfigured",
         .args = {"classifier", "ls"},
         .err = kNotConfigured,
         .status = 1,
         .configured = false},
    };
    // Each case carries its own stubs and expected texts, and no value passes from one to the
    // next, so cases can be added or reordered freely.
    for (const auto& c : cases) runCase(c);
}

// The id comes from `--classifier-id` if given, otherwise from the single optional argument: with
// flag 4 and argument 9 the request goes to `/api/external-classifier/4`. A missing id and one
// that is not a number have separate messages.
TEST(Classifier, Get) {
    // The flag case is answered with `{}` and prints id 0, although 4 was asked for: the printed
    // id is the one in the reply. `level` may be absent, as in that reply, but 1.5 is refused
    // because it must be an integer. In the expected errors `<*>` stands in for the decoder's own
    // wording and `{url}` for the address of the stub server.
    const std::vector<Case> cases = {
        {.name = "by argument",
         .args = {"classifier", "get", "4"},
         .stubs = {reply("GET", "/api/external-classifier/4", 200, kClassifierReply)},
         .out = kClassifierPrinted,
         .requests = {{"GET", "/api/external-classifier/4"}}},
        {.name = "the flag wins over the argument",
         .args = {"classifier", "get", "--classifier-id=4", "9"},
         .stubs = {reply("GET", "/api/external-classifier/4", 200, "{}")},
         .out = kEmptyClassifierPrinted,
         .requests = {{"GET", "/api/external-classifier/4"}}},
        {.name = "without an id",
         .args = {"classifier", "get"},
         .err = "No classifier-id specified\n",
         .status = 1},
        {.name = "an argument that is no number",
         .args = {"classifier", "get", "four"},
         .err = "Cannot parse classifier-id\n",
         .status = 1},
        {.name = "two arguments",
         .args = {"classifier", "get", "4", "5"},
         .err = usageError("accepts at most 1 arg(s), received 2"),
         .status = 1},
        {.name = "a level that is no integer fails to decode",
         .args = {"classifier", "get", "4"},
         .stubs = {reply("GET", "/api/external-classifier/4", 200, R"({"level":1.5})")},
         .err = "Error parsing response from server: <*>\nOriginal response: {\"level\":1.5}\n",
         .status = 1,
         .requests = {{"GET", "/api/external-classifier/4"}}},
        {.name = "missing classifier",
         .args = {"classifier", "get", "4"},
         .stubs = {reply("GET", "/api/external-classifier/4", 404, "no such classifier")},
         .err = "Error running GET api/external-classifier/4: Requested resource not found. Original error: "
                "no such classifier\nRequest url: {url}/api/external-classifier/4\n",
         .status = 1,
         .requests = {{"GET", "/api/external-classifier/4"}}},
    };
    for (const auto& c : cases) runCase(c);
}

// Both commands send PUT to the same path and differ in the body, `{"archived":true}` or
// `{"archived":false}`. Unlike `classifier get`, `archive` does not accept the id as an argument:
// `archive 4` fails on the missing flag, and beside `--classifier-id=4` the argument 9 has no
// effect.
TEST(Classifier, ArchiveAndUnarchive) {
    // The body of a successful reply is not decoded: text that is not JSON and an empty 204 both
    // lead to the success line. On failure the two commands word the error differently, `archive`
    // with the request path and `unarchive` with a fixed phrase, so their expected texts cannot be
    // merged.
    const std::vector<Case> cases = {
        {.name = "archive sends PUT and reports on stderr only",
         .args = {"classifier", "archive", "--classifier-id=4"},
         .stubs = {reply("PUT", "/api/external-classifier/4", 200, "not even json")},
         .err = "Successfully archive classifier with ID 4.\n",
         .requests = {{"PUT", "/api/external-classifier/4", "", R"({"archived":true})"}}},
        {.name = "archive ignores its argument",
         .args = {"classifier", "archive", "--classifier-id=4", "9"},
         .stubs = {reply("PUT", "/api/external-classifier/4", 204, "")},
         .err = "Successfully archive classifier with ID 4.\n",
         .requests = {{"PUT", "/api/external-classifier/4", "", R"({"archived":true})"}}},
        {.name = "archive failure names the path",
         .args = {"classifier", "archive", "--classifier-id=4"},
         .stubs = {reply("PUT", "/api/external-classifier/4", 409, "in use")},
         .err = "Error while Archiving api/external-classifier/4: The server returned the following error: in use\n"
                "Request url: {url}/api/external-classifier/4\n",
         .status = 1,
         .requests = {{"PUT", "/api/external-classifier/4", "", R"({"archived":true})"}}},
        {.name = "archive needs the flag, an argument is not enough",
         .args = {"classifier", "archive", "4"},
         .err = usageError("required flag(s) \"classifier-id\" not set"),
         .status = 1},
        {.name = "archive unconfigured",
         .args = {"classifier", "archive", "--classifier-id=4"},
         .err = kNotConfigured,
         .status = 1,
         .configured = false},
        {.name = "unarchive",
         .args = {"classifier", "unarchive", "--classifier-id=12"},
         .stubs = {reply("PUT", "/api/external-classifier/12", 200, "{}")},
         .err = "Successfully un-archive classifier with ID 12.\n",
         .requests = {{"PUT", "/api/external-classifier/12", "", R"({"archived":false})"}}},
        {.name = "unarchive failure",
         .args = {"classifier", "unarchive", "--classifier-id=12"},
         .stubs = {reply("PUT", "/api/external-classifier/12", 403, "admins only")},
         .err = "Error occur while un-archiving classifier: No permissions for this request. Original error: "
                "admins only\nRequest url: {url}/api/external-classifier/12\n",
         .status = 1,
         .requests = {{"PUT", "/api/external-classifier/12", "", R"({"archived":false})"}}},
        {.name = "unarchive with two arguments",
         .args = {"classifier", "unarchive", "--classifier-id=12", "1", "2"},
         .err = usageError("accepts at most 1 arg(s), received 2"),
         .status = 1},
    };
    for (const auto& c : cases) runCase(c);
}

// `-a` means something else here than in `classifier ls`: it sends `archived=true` and not
// `archived=include`, and no deprecation line is expected. Without it no query is sent at all.
TEST(ClassifierFilterLs, Queries) {
    // The last case is the counterpart of "yesterday" in the classifier reply: a filter's
    // `createdAt` has to be a date, and one bad value fails the whole listing, with the reply
    // quoted in the error.
    const std::vector<Case> cases = {
        {.name = "no query by default",
         .args = {"classifier-filter", "ls"},
         .stubs = {Stub{.method = "GET", .path = "/api/external-classifier-filter", .query = "", .body = "[" + kFilterReply + "]"}},
         .out = printedList({kFilterPrinted}),
         .requests = {{"GET", "/api/external-classifier-filter"}}},
        {.name = "--all asks for archived=true",
         .args = {"classifier-filter", "list", "-a", "ignored"},
         .stubs = {Stub{.method = "GET", .path = "/api/external-classifier-filter", .query = "archived=true", .body = "[]"}},
         .out = "[]\n",
         .requests = {{"GET", "/api/external-classifier-filter", "archived=true"}}},
        {.name = "a time stamp that is no date fails to decode",
         .args = {"classifier-filter", "ls"},
         .stubs = {reply("GET", "/api/external-classifier-filter", 200, R"([{"createdAt":"soon"}])")},
         .err = "Error parsing response from server: <*>\nOriginal response: [{\"createdAt\":\"soon\"}]\n",
         .status = 1,
         .requests = {{"GET", "/api/external-classifier-filter"}}},
    };
    for (const auto& c : cases) runCase(c);
}

// Holds the help texts to the flags and defaults the cases above rely on, so a reworded flag
// description has to be changed here as well.
TEST(Classifier, HelpNamesEveryFlag) {
    // The default `exclude` named here is the value `ClassifierLs` expects in the query when
    // `--archived` is not given. The deprecated `--all` is not among the expected passages.
    expectHelp({"classifier", "ls"},
               {"zem classifier ls [flags]", "--include-pivot Include pivot classifiers",
                "--archived string Filters the external classifiers by 'archived' property. Allowed values are: "
                "(include | exclude | only) (default \"exclude\")"});
    // The square brackets around `classifier-id` mark the argument as optional, in line with the
    // case where the flag alone supplies the id.
    expectHelp({"classifier", "get"}, {"Get single classifier with ID", "zem classifier get [classifier-id] [flags]",
                                       "--classifier-id int The ID of the classifier"});
    expectHelp({"classifier", "archive"},
               {"Archive classifier",
                "--classifier-id int Archive classifier which belong to the specified classifier ID"});
    expectHelp({"classifier", "unarchive"},
               {"Unarchive classifier",
                "--classifier-id int Unarchive classifier which belong to the specified classifier ID"});
    // In this command `--all` is an ordinary flag, so its help entry is expected, short form
    // included.
    expectHelp({"classifier-filter", "ls"}, {"List all classifier filters", "-a, --all Include archived filters"});
}

}  // namespace
}  // namespace zem::e2e
