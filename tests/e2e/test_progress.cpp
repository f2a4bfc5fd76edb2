// The progress commands: the listing's filters and paging, the inspection commands, renaming,
// locking, reopening and classifier entries, with the exact requests they send.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cases.hpp"

namespace zem::e2e {
namespace {

// Printed for createdAt and updatedAt when the reply has no such key; these two fields do not
// become null.
constexpr const char* kZeroTime = "0001-01-01T00:00:00.000Z";

// The smallest progress reply, and how it prints without and with its report PDFs.
std::string progressReply(int id) { return R"({"id":)" + std::to_string(id) + "}"; }
// Ends after the last common field, with neither a comma nor a closing brace, so that the two
// functions below can close the object or add one more key. Absent keys print by field type: name
// and comments as null, state and passed as "", counters as 0, offline as false. A new field in
// the printed progress has to be added here at its exact place, since the output is compared as
// text.
std::string progressPrintedBody(int id) {
    return "{\n  \"id\": " + std::to_string(id) +
           ",\n  \"name\": null,\n  \"instructionId\": 0,\n  \"instructionName\": null,\n  \"comments\": null,\n"
           "  \"numOfSteps\": 0,\n  \"stepIndex\": 0,\n  \"createdAt\": \"" + kZeroTime +
           "\",\n  \"createdBy\": null,\n  \"createdByUserName\": null,\n  \"updatedAt\": \"" + kZeroTime +
           "\",\n  \"updatedBy\": null,\n  \"updatedByUserName\": null,\n  \"orderId\": null,\n  \"state\": \"\",\n"
           "  \"offline\": false,\n  \"passed\": \"\",\n  \"localeCode\": \"\",\n  \"revision\": 0,\n"
           "  \"availableLocales\": null";
}
// The form used for entries of a listing, which have no pdfs key at all.
std::string progressPrinted(int id) { return progressPrintedBody(id) + "\n}\n"; }
// The form printed by get and reopen: pdfs is always there, and null when the reply does not send
// it.
std::string progressWithPdfsPrinted(int id) { return progressPrintedBody(id) + ",\n  \"pdfs\": null\n}\n"; }

// A progress as the server sends it: unknown keys, nulls, an offset time stamp, HTML characters
// and one report PDF.
const std::string kProgressReply =
    R"({"id":12,"name":"Line 3 & <check>","instructionId":4,"instructionName":"Oil change","comments":null,)"
    R"("numOfSteps":5,"stepIndex":2,"createdAt":"2019-07-23T13:10:11+02:00","createdBy":7,)"
    R"("createdByUserName":"ann","updatedAt":"2019-07-24T08:00:00.5Z","updatedBy":null,"orderId":33,)"
    R"("state":"done","offline":true,"passed":"passed","localeCode":"de","revision":3,"secret":"x",)"
    R"("availableLocales":[{"instructionId":4,"localeCode":"de"}],)"
    R"("pdfs":[{"id":9,"progressId":12,"localeCode":"de","status":"completed","statusMessage":"a & b",)"
    R"("includeStatusSection":true,"revision":3,"createdAt":"2019-07-24T08:00:01Z"}]})";
// Times are turned into UTC with three decimals: 13:10:11+02:00 becomes 11:10:11.000Z, and
// 08:00:00.5Z becomes 08:00:00.500Z. The key "secret" is unknown and dropped. HTML characters are
// escaped in the progress name but not in the statusMessage of a PDF, where "a & b" stays as it
// is. Switches the reply leaves out of the PDF print as false, so all of them appear.
const std::string kProgressPrinted = R"({
  "id": 12,
  "name": "Line 3 \u0026 \u003ccheck\u003e",
  "instructionId": 4,
  "instructionName": "Oil change",
  "comments": null,
  "numOfSteps": 5,
  "stepIndex": 2,
  "createdAt": "2019-07-23T11:10:11.000Z",
  "createdBy": 7,
  "createdByUserName": "ann",
  "updatedAt": "2019-07-24T08:00:00.500Z",
  "updatedBy": null,
  "updatedByUserName": null,
  "orderId": 33,
  "state": "done",
  "offline": true,
  "passed": "passed",
  "localeCode": "de",
  "revision": 3,
  "availableLocales": [
    {
      "instructionId": 4,
      "localeCode": "de"
    }
  ],
  "pdfs": [
    {
      "id": 9,
      "progressId": 12,
      "localeCode": "de",
      "status": "completed",
      "statusMessage": "a & b",
      "onlyCustomRows": false,
      "includeStatusSection": true,
      "includeOrderSection": false,
      "includeMaterialSection": false,
      "includeInstructionMetadataSection": false,
      "includeTimestamps": false,
      "useDatetime": false,
      "useFullUsername": false,
      "showMandatoryMarkup": false,
      "includeAttachedMediaSection": false,
      "includeCommentsSection": false,
      "includeStepOverviewSection": false,
      "includeCustomerAddress": false,
      "includePassedStatus": false,
      "includeInstructionClassifiers": false,
      "includeStepLogSection": false,
      "includeListOfParticipants": false,
      "includeCompletedBy": false,
      "includeOrderHeader": false,
      "revision": 3,
      "createdAt": "2019-07-24T08:00:01.000Z"
    }
  ]
}
)";

// Page `index` of a list, holding the progresses `first` .. `first + count - 1`.
std::string envelope(int first, int count, int index = 0) {
    std::string items;
    // The comma goes in front of every item but the first, decided by whether the text is still
    // empty. envelope(1, 2) yields {"id":1},{"id":2}, and a count of 0 yields an empty array.
    for (int id = first; id < first + count; ++id) items += (items.empty() ? "" : ",") + progressReply(id);
    // The reply states a pageSize of 200 whatever the request asked for, so listings with
    // --page-size=20 must work regardless of that number. The index is likewise just what the
    // caller passes and has to be set by hand for a second page.
    return R"({"pageIndex":)" + std::to_string(index) + R"(,"pageSize":200,"items":[)" + items + "]}";
}

// Counterpart of envelope: called with the same first and count, it gives the expected output.
// Output that spans several pages needs one call over the whole range, as the pages are merged
// into a single list: envelope(1, 200) and envelope(201, 1, 1) together match printedProgresses(1,
// 201).
std::string printedProgresses(int first, int count) {
    std::vector<std::string> printed;
    for (int id = first; id < first + count; ++id) printed.push_back(progressPrinted(id));
    return printedList(printed);
}

// A one-page listing (--page-size=20) whose query, apart from paging, is `filters`.
Case onePage(std::string name, std::vector<std::string> flags, const std::string& filters) {
    std::vector<std::string> args = {"progress", "ls", "--page-size=20"};
    // The case's own flags come after --page-size=20, so a case can override the size by giving
    // the flag again, as the one with --page-size=50 does.
    args.insert(args.end(), flags.begin(), flags.end());
    // The stub names no query, so the query is pinned by the expected request. `filters` is handed
    // over there as it is, which means it has to contain pageIndex and pageSize too, with the keys
    // in ascending order. One item in the reply keeps the expected output the same for every
    // filter.
    return Case{.name = std::move(name),
                .args = std::move(args),
                .stubs = {reply("GET", "/api/progress", 200, envelope(1, 1))},
                .out = printedProgresses(1, 1),
                .requests = {{"GET", "/api/progress", filters}}};
}

// The paging keys sit between the filter keys in ascending order.
const std::string kDefaultFilters = "classifierCombination=intersection&pageIndex=0&pageSize=20&states=done";

// Each case runs a one-page listing and checks the query it sends. Flags are translated rather
// than copied: some values are renamed, some are left out when they equal "no filter", and lists
// are packed into one bracketed value, so [3,5] is sent as %5B3%2C5%5D.
TEST(ProgressLs, FiltersBecomeQueryKeys) {
    // Several states repeat the states key instead of using a list. The include switches are sent
    // when true and left out when false, but offline is sent as false if it was written. User id 0
    // sends nothing, while -2 is passed on. A search needs three bytes, not letters: \xc3\xa4 is
    // one letter of two bytes, and with b it makes three. That literal is split in two because a
    // hex escape would otherwise swallow the b as a further digit.
    const std::vector<Case> cases = {
        onePage("defaults: finished progresses, intersection", {}, kDefaultFilters),
        onePage("in-progress means every unfinished state, in this order", {"--state=in-progress"},
                "classifierCombination=intersection&pageIndex=0&pageSize=20"
                "&states=in-progress&states=problem&states=paused"),
        onePage("completed is sent as done", {"--state=completed"}, kDefaultFilters),
        onePage("paused", {"--state=paused"}, "classifierCombination=intersection&pageIndex=0&pageSize=20&states=paused"),
        onePage("problem", {"--state=problem"}, "classifierCombination=intersection&pageIndex=0&pageSize=20&states=problem"),
        onePage("all sends no state", {"--state=all"}, "classifierCombination=intersection&pageIndex=0&pageSize=20"),
        onePage("time ranges unchanged, the combination as typed",
                {"--updated-at=2019-07-23T13:10:11+02:00..2019-08-23T13:10:11+02:00", "--created-at=x y",
                 "--classifier-combination=Union"},
                "classifierCombination=Union&createdAt=x+y&pageIndex=0&pageSize=20&states=done"
                "&updatedAt=2019-07-23T13%3A10%3A11%2B02%3A00..2019-08-23T13%3A10%3A11%2B02%3A00"),
        onePage("classifier filters as bracketed lists, repeated flags appended",
                {"--classifier-entry-ids=3,5", "--classifier-ids=1", "--classifier-ids=2",
                 "--include-classifier-children", "--include-classifier-parents"},
                "classifierCombination=intersection&includeClassifierChildren=true&includeClassifierParents=true"
                "&pageIndex=0&pageSize=20&selectedClassifierEntryIds=%5B3%2C5%5D&selectedClassifierIds=%5B1%2C2%5D"
                "&states=done"),
        onePage("switches written as false send nothing", {"--include-classifier-children=false"}, kDefaultFilters),
        onePage("users, language, search, offline, orders",
                {"--created-by=4", "--updated-by=-2", "-l", "de", "--value-search=oil leak", "--offline",
                 "--order-ids=7,8"},
                "classifierCombination=intersection&createdBy=4&lang=de&offline=true&orderIds=%5B7%2C8%5D"
                "&pageIndex=0&pageSize=20&states=done&updatedBy=-2&valueSearch=oil+leak"),
        onePage("zero users mean no filter", {"--created-by=0", "--updated-by=0"}, kDefaultFilters),
        onePage("offline written as false is sent", {"--offline=false"},
                "classifierCombination=intersection&offline=false&pageIndex=0&pageSize=20&states=done"),
        onePage("three bytes are enough", {"--value-search=abc"},
                "classifierCombination=intersection&pageIndex=0&pageSize=20&states=done&valueSearch=abc"),
        onePage("the length counts bytes: one two-byte letter and one more", {"--value-search=\xc3\xa4" "b"},
                "classifierCombination=intersection&pageIndex=0&pageSize=20&states=done&valueSearch=%C3%A4b"),
        onePage("size and index as given", {"--page-index=2", "--page-size=50"},
                "classifierCombination=intersection&pageIndex=2&pageSize=50&states=done"),
    };
    // The cases are independent of each other, so a new filter needs one more entry and no change
    // here.
    for (const auto& c : cases) runCase(c);
}

// Pins which flag is reported when several are wrong. The order is state, page index, search
// length, then page size.
TEST(ProgressLs, RefusedFlags) {
    // Neighbouring cases each drop the error reported before, which proves the order: with
    // --state=open gone, the index -1 is reported, and --value-search=ab is reported ahead of
    // --page-size=x. The index case needs --page-size=20, because without a size the index is not
    // looked at. Order ids and stray arguments fail earlier, in flag and argument parsing, and
    // give a usage error. The 401 text shows the URL with its whole query. For a single page,
    // items of null prints null rather than an empty list.
    const std::vector<Case> cases = {
        {.name = "states are case-sensitive",
         .args = {"progress", "ls", "--state=Done"},
         .err = "State flag could not be parsed: Done\n",
         .status = 1},
        {.name = "an empty state",
         .args = {"progress", "ls", "--state="},
         .err = "State flag could not be parsed: \n",
         .status = 1},
        {.name = "the state is checked first",
         .args = {"progress", "ls", "--state=open", "--page-size=20", "--page-index=-1", "--value-search=a"},
         .err = "State flag could not be parsed: open\n",
         .status = 1},
        {.name = "then the page index",
         .args = {"progress", "ls", "--page-size=20", "--page-index=-1", "--value-search=a"},
         .err = "pageIndex needs to be a positive integer\n",
         .status = 1},
        {.name = "a two-byte search",
         .args = {"progress", "ls", "--value-search=ab", "--page-size=x"},
         .err = "Submitted flag \"--value-search=ab\" is to short, search string must be at least three characters "
                "long.\n",
         .status = 1},
        {.name = "a page size that is no number",
         .args = {"progress", "ls", "--page-size=x"},
         .err = "Flag page-size is not a valid integer: x\n",
         .status = 1},
        {.name = "order ids that are no numbers",
         .args = {"progress", "ls", "--order-ids=1,b"},
         .err = usageError("invalid argument \"1,b\" for \"--order-ids\" flag: <*>"),
         .status = 1},
        {.name = "no positional arguments",
         .args = {"progress", "ls", "7"},
         .err = usageError("unknown command \"7\" for \"zem progress ls\""),
         .status = 1},
        {.name = "unconfigured",
         .args = {"progress", "ls", "--page-size=20"},
         .err = kNotConfigured,
         .status = 1,
         .configured = false},
        {.name = "server error",
         .args = {"progress", "list", "--page-size=20"},
         .stubs = {reply("GET", "/api/progress", 401, "")},
         .err = "Error running GET api/progress: Not authenticated. Maybe token expired or got revoked?\n"
                "Request url: {url}/api/progress?" + kDefaultFilters + "\n",
         .status = 1,
         .requests = {{"GET", "/api/progress", kDefaultFilters}}},
        {.name = "one page without items prints null",
         .args = {"progress", "ls", "--page-size=20"},
         .stubs = {reply("GET", "/api/progress", 200, R"({"pageIndex":0,"pageSize":20,"items":null})")},
         .out = "null\n",
         .requests = {{"GET", "/api/progress", kDefaultFilters}}},
    };
    for (const auto& c : cases) runCase(c);
}

// Each page costs half a second: the cases are few.
TEST(ProgressLs, FetchAll) {
    // Without a page size, or with 0 or all, the command asks for pages of 200, starting at index
    // 0.
    const std::string first = "classifierCombination=intersection&pageIndex=0&pageSize=200&states=done";
    // Differs from the first query in the page index alone; the filters must be repeated on every
    // page or the later pages would list other progresses.
    const std::string second = "classifierCombination=intersection&pageIndex=1&pageSize=200&states=done";
    // A page with 200 items may not be the last, so another request follows; the second page holds
    // 1 item, fewer than 200, and ends the loop. Both requests share method and path, so these two
    // stubs are told apart by their query. An index of -1 is ignored here, although it is refused
    // once a page size is given. An empty result prints [], in contrast to the null of a single
    // page without items.
    const std::vector<Case> cases = {
        {.name = "a full page is followed by one more request; without a size the index is ignored",
         .args = {"progress", "ls", "--page-index=-1"},
         .stubs = {Stub{.method = "GET", .path = "/api/progress", .query = first, .body = envelope(1, 200)},
                   Stub{.method = "GET", .path = "/api/progress", .query = second, .body = envelope(201, 1, 1)}},
         .out = printedProgresses(1, 201),
         .requests = {{"GET", "/api/progress", first}, {"GET", "/api/progress", second}}},
        {.name = "page size 0 fetches everything; nothing found prints an empty list",
         .args = {"progress", "ls", "--page-size=0"},
         .stubs = {reply("GET", "/api/progress", 200, R"({"pageIndex":0,"pageSize":200,"items":[]})")},
         .out = "[]\n",
         .requests = {{"GET", "/api/progress", first}}},
        {.name = "all replaces the size; the filters stay",
         .args = {"progress", "ls", "--page-size=all", "--state=all", "--order-ids=3"},
         .stubs = {reply("GET", "/api/progress", 200, envelope(4, 1))},
         .out = printedProgresses(4, 1),
         .requests = {{"GET", "/api/progress",
                       "classifierCombination=intersection&orderIds=%5B3%5D&pageIndex=0&pageSize=200"}}},
    };
    // Four pages are fetched in total, which at half a second each adds about two seconds.
    for (const auto& c : cases) runCase(c);
}

// Both commands take the id from --progress-id or from the one positional argument, and place it
// in the request path. They use different routes: history reads /api/progress-history/progress/12,
// not a path below the progress itself.
TEST(ProgressInspection, GetAndHistory) {
    // With --progress-id=12 and the argument 99, progress 12 is fetched and 99 is ignored. An
    // argument that is no number and a wholly absent id have separate messages. A reply with
    // status 200 can still fail: an id of -5 does not decode, and the original body is then shown
    // to help find the cause. get sends lang, while history accepts -l and sends nothing for it.
    // In the history, keys that are absent, such as fromPassed, print as null, and a null reply
    // stays distinct from an empty list.
    const std::vector<Case> cases = {
        {.name = "get with language prints the progress with its report PDFs",
         .args = {"progress", "get", "12", "-l", "de"},
         .stubs = {reply("GET", "/api/progress/12", 200, kProgressReply)},
         .out = kProgressPrinted,
         .requests = {{"GET", "/api/progress/12", "lang=de"}}},
        {.name = "the flag wins over the argument",
         .args = {"progress", "get", "--progress-id=12", "99"},
         .stubs = {reply("GET", "/api/progress/12", 200, progressReply(12))},
         .out = progressWithPdfsPrinted(12),
         .requests = {{"GET", "/api/progress/12"}}},
        {.name = "get of an argument that is no number",
         .args = {"progress", "get", "abc"},
         .err = "Cannot parse progress-id\n",
         .status = 1},
        {.name = "get without identifier",
         .args = {"progress", "get", "-l", "de"},
         .err = "No progress-id specified\n",
         .status = 1},
        {.name = "get with two arguments",
         .args = {"progress", "get", "1", "2"},
         .err = usageError("accepts at most 1 arg(s), received 2"),
         .status = 1},
        {.name = "get of a missing progress",
         .args = {"progress", "get", "5"},
         .stubs = {reply("GET", "/api/progress/5", 404, "no such progress")},
         .err = "Error running GET api/progress/5: Requested resource not found. Original error: no such progress\n"
                "Request url: {url}/api/progress/5\n",
         .status = 1,
         .requests = {{"GET", "/api/progress/5"}}},
        {.name = "a reply that is no progress",
         .args = {"progress", "get", "5"},
         .stubs = {reply("GET", "/api/progress/5", 200, R"({"id":-5})")},
         .err = "Error parsing response from server: <*>\nOriginal response: {\"id\":-5}\n",
         .status = 1,
         .requests = {{"GET", "/api/progress/5"}}},
        {.name = "history",
         .args = {"progress", "history", "12"},
         .stubs = {reply("GET", "/api/progress-history/progress/12", 200,
                         R"([{"id":1,"progressId":12,"fromState":null,"toState":"in-progress","toPassed":"open",)"
                         R"("updatedAt":"2020-01-02T03:04:05Z","updatedBy":3,"updatedByUserName":"bo & co"}])")},
         .out = R"([
  {
    "id": 1,
    "progressId": 12,
    "fromState": null,
    "toState": "in-progress",
    "fromPassed": null,
    "toPassed": "open",
    "updatedAt": "2020-01-02T03:04:05.000Z",
    "updatedBy": 3,
    "updatedByUserName": "bo \u0026 co"
  }
]
)",
         .requests = {{"GET", "/api/progress-history/progress/12"}}},
        {.name = "history ignores the language",
         .args = {"progress", "history", "--progress-id=4", "-l", "de"},
         .stubs = {reply("GET", "/api/progress-history/progress/4", 200, "[]")},
         .out = "[]\n",
         .requests = {{"GET", "/api/progress-history/progress/4"}}},
        {.name = "a null history prints null",
         .args = {"progress", "history", "4"},
         .stubs = {reply("GET", "/api/progress-history/progress/4", 200, "null")},
         .out = "null\n",
         .requests = {{"GET", "/api/progress-history/progress/4"}}},
    };
    for (const auto& c : cases) runCase(c);
}

// get is a command of its own and also the parent of further ones. A word that names a subcommand
// must be taken as such before it is tried as an id, or step-log would fail as an unparsable
// number.
TEST(ProgressInspection, SubcommandsOfGet) {
    // Time stamps are not converted by these commands: step-log keeps 03:04:05.25+01:00, and
    // media-feedback even prints "yesterday". An interaction value is free JSON, which is indented
    // and HTML-escaped but keeps its key order, b before a. The tag list is sent as [] even when
    // no tag is given, whereas updatedAt is sent when set. The archived filter defaults to
    // exclude, passes unknown words on to the server, and is left out when empty.
    // interaction-value refuses a second argument; media-feedback ignores it.
    const std::vector<Case> cases = {
        {.name = "step-log is a subcommand, not a second argument",
         .args = {"progress", "get", "step-log", "12"},
         .stubs = {reply("GET", "/api/progress/12/step-log-timestamp", 200,
                         R"([{"id":2,"stepId":40,"timestamp":"2020-01-02T03:04:05.25+01:00","updatedBy":null,)"
                         R"("stepPosition":1,"progressPercentage":12.5,"passed":"passed"}])")},
         .out = R"([
  {
    "id": 2,
    "stepId": 40,
    "timestamp": "2020-01-02T03:04:05.25+01:00",
    "updatedBy": null,
    "updatedByUserName": null,
    "stepPosition": 1,
    "progressPercentage": 12.5,
    "passed": "passed"
  }
]
)",
         .requests = {{"GET", "/api/progress/12/step-log-timestamp"}}},
        {.name = "a group flag before the subcommand",
         .args = {"progress", "get", "-l", "de", "step-log", "--progress-id=3"},
         .stubs = {reply("GET", "/api/progress/3/step-log-timestamp", 200, "[]")},
         .out = "[]\n",
         .requests = {{"GET", "/api/progress/3/step-log-timestamp"}}},
        {.name = "interaction values: the tag list is always sent",
         .args = {"progress", "get", "interaction-value", "12"},
         .stubs = {reply("GET", "/api/progress/12/interaction-value", 200,
                         R"([{"id":5,"changesBy":[{"id":3,"displayName":"Ann"}],"interactionId":8,)"
                         R"("value":{"b":[1, 2],"a":"<x>"},"comment":null,"notApplicable":true}])")},
         .out = R"([
  {
    "id": 5,
    "updatedAt": null,
    "updatedBy": null,
    "updatedByUserName": null,
    "numberOfChanges": 0,
    "changesBy": [
      {
        "id": 3,
        "displayName": "Ann"
      }
    ],
    "interactionId": 8,
    "stepPosition": 0,
    "value": {
      "b": [
        1,
        2
      ],
      "a": "\u003cx\u003e"
    },
    "comment": null,
    "notApplicable": true,
    "passed": ""
  }
]
)",
         .requests = {{"GET", "/api/progress/12/interaction-value", "interactionTagIds=%5B%5D"}}},
        {.name = "interaction values filtered by tags and time",
         .args = {"progress", "get", "interaction-value", "--progress-id=12", "--interaction-tag-ids=4,9",
                  "--updated-at=2020..2021"},
         .stubs = {reply("GET", "/api/progress/12/interaction-value", 200, "[]")},
         .out = "[]\n",
         .requests = {{"GET", "/api/progress/12/interaction-value",
                       "interactionTagIds=%5B4%2C9%5D&updatedAt=2020..2021"}}},
        {.name = "interaction values take at most one argument",
         .args = {"progress", "get", "interaction-value", "1", "2"},
         .err = usageError("accepts at most 1 arg(s), received 2"),
         .status = 1},
        {.name = "media feedback excludes archived ones by default",
         .args = {"progress", "get", "media-feedback", "12"},
         .stubs = {reply("GET", "/api/progress/12/media-feedback", 200,
                         R"([{"id":6,"interactionId":8,"type":"image","stepPosition":2,)"
                         R"("createdAt":"yesterday","createdBy":3,"archivedAt":null}])")},
         .out = R"([
  {
    "id": 6,
    "interactionId": 8,
    "type": "image",
    "stepPosition": 2,
    "createdAt": "yesterday",
    "createdBy": 3,
    "createdByUserName": null,
    "archivedAt": null,
    "archivedBy": null,
    "archivedByUserName": null
  }
]
)",
         .requests = {{"GET", "/api/progress/12/media-feedback", "archived=exclude"}}},
        {.name = "media feedback: any archived value is passed on; more arguments are ignored",
         .args = {"progress", "get", "media-feedback", "12", "13", "--archived=bogus"},
         .stubs = {reply("GET", "/api/progress/12/media-feedback", 200, "[]")},
         .out = "[]\n",
         .requests = {{"GET", "/api/progress/12/media-feedback", "archived=bogus"}}},
        {.name = "media feedback: an empty archived value sends no key",
         .args = {"progress", "get", "media-feedback", "--progress-id=12", "--archived="},
         .stubs = {reply("GET", "/api/progress/12/media-feedback", 200, "null")},
         .out = "null\n",
         .requests = {{"GET", "/api/progress/12/media-feedback"}}},
        {.name = "classifier entries",
         .args = {"progress", "get", "classifier-entry", "12"},
         .stubs = {reply("GET", "/api/progress/12/external-classifier-entry", 200, "[]")},
         .out = "[]\n",
         .requests = {{"GET", "/api/progress/12/external-classifier-entry"}}},
        {.name = "classifier entries without identifier",
         .args = {"progress", "get", "classifier-entry"},
         .err = "No progress-id specified\n",
         .status = 1},
    };
    // The subcommands share the id rules of get, so the cases above cover the flag and the
    // argument form without repeating each one for each command.
    for (const auto& c : cases) runCase(c);
}

// Both commands report success on standard error and print nothing else. The body of a successful
// reply is not read as a progress: an empty 204 and the text "ignored" are both accepted.
TEST(ProgressChanges, UpdateAndLock) {
    // Without --name the update still sends a request, with {} as its body. For lock, both flags
    // must be written, but the check looks at their presence and not at their value:
    // --progress-id=0 satisfies it, and the id is then taken from the argument 5. The argument
    // without the flag is refused. The value of --locked picks the wording as well as the body, so
    // success and failure texts each exist for locking and unlocking. update reports an absent id
    // even when nothing is configured, so that check comes before the config is loaded.
    const std::vector<Case> cases = {
        {.name = "update without a name sends an empty object",
         .args = {"progress", "update", "17"},
         .stubs = {reply("PUT", "/api/progress/17", 200, R"({"id":17})")},
         .err = "Successfully update progress title\n",
         .requests = {{"PUT", "/api/progress/17", "", "{}"}}},
        {.name = "update: the flag wins, the name is HTML-escaped",
         .args = {"progress", "update", "--progress-id=5", "9", "--name=A & <B>"},
         .stubs = {reply("PUT", "/api/progress/5", 204, "")},
         .err = "Successfully update progress title\n",
         .requests = {{"PUT", "/api/progress/5", "", R"({"name":"A \u0026 \u003cB\u003e"})"}}},
        {.name = "update failure",
         .args = {"progress", "update", "5", "--name=x"},
         .stubs = {reply("PUT", "/api/progress/5", 403, "read only")},
         .err = "Error occurred while updating progress title: No permissions for this request. Original error: "
                "read only\nRequest url: {url}/api/progress/5\n",
         .status = 1,
         .requests = {{"PUT", "/api/progress/5", "", R"({"name":"x"})"}}},
        {.name = "update without identifier, before the configuration",
         .args = {"progress", "update", "--name=x"},
         .err = "No progress-id specified\n",
         .status = 1,
         .configured = false},
        {.name = "lock",
         .args = {"progress", "lock", "--progress-id=5", "--locked"},
         .stubs = {reply("PATCH", "/api/progress/5/lock", 200, "ignored")},
         .err = "Successfully locked the progress\n",
         .requests = {{"PATCH", "/api/progress/5/lock", "", R"({"locked":true})"}}},
        {.name = "unlock",
         .args = {"progress", "lock", "--progress-id=5", "--locked=false"},
         .stubs = {reply("PATCH", "/api/progress/5/lock", 204, "")},
         .err = "Successfully unlocked the progress\n",
         .requests = {{"PATCH", "/api/progress/5/lock", "", R"({"locked":false})"}}},
        {.name = "an explicit 0 falls back to the argument",
         .args = {"progress", "lock", "5", "--progress-id=0", "--locked"},
         .stubs = {reply("PATCH", "/api/progress/5/lock", 200, "")},
         .err = "Successfully locked the progress\n",
         .requests = {{"PATCH", "/api/progress/5/lock", "", R"({"locked":true})"}}},
        {.name = "lock failure",
         .args = {"progress", "lock", "--progress-id=5", "--locked=true"},
         .stubs = {reply("PATCH", "/api/progress/5/lock", 409, "already locked")},
         .err = "Error occurred while locking the progress: The server returned the following error: already "
                "locked\nRequest url: {url}/api/progress/5/lock\n",
         .status = 1,
         .requests = {{"PATCH", "/api/progress/5/lock", "", R"({"locked":true})"}}},
        {.name = "unlock failure",
         .args = {"progress", "lock", "--progress-id=5", "--locked=false"},
         .stubs = {reply("PATCH", "/api/progress/5/lock", 404, "gone")},
         .err = "Error occurred while unlocking the progress: Requested resource not found. Original error: gone\n"
                "Request url: {url}/api/progress/5/lock\n",
         .status = 1,
         .requests = {{"PATCH", "/api/progress/5/lock", "", R"({"locked":false})"}}},
        {.name = "lock needs --locked written",
         .args = {"progress", "lock", "--progress-id=5"},
         .err = usageError("required flag(s) \"locked\" not set"),
         .status = 1},
        {.name = "lock refuses the positional form alone",
         .args = {"progress", "lock", "5", "--locked"},
         .err = usageError("required flag(s) \"progress-id\" not set"),
         .status = 1},
        {.name = "lock unconfigured",
         .args = {"progress", "lock", "--progress-id=5", "--locked"},
         .err = kNotConfigured,
         .status = 1,
         .configured = false},
    };
    for (const auto& c : cases) runCase(c);
}

// Unlike update and lock, reopen decodes the reply and prints the progress in the form with pdfs.
// The classifier commands share one route and one message for adding and removing; the body alone
// tells them apart.
TEST(ProgressChanges, ReopenAndClassifierEntries) {
    // An absent note is a usage error, while an empty one gets its own message, given before the
    // config is loaded. When reopen receives "ok" instead of a progress, the command exits with 1
    // although the server answered 200, so that status does not prove the progress was left
    // closed. Classifier bodies contain both attach and detach, with the unused one as an empty
    // list. add refuses progress 0 and refuses the whole list 1,0 because of one bad id. remove
    // has no such check and sends 0 to the server.
    const std::vector<Case> cases = {
        {.name = "reopen with language prints the reopened progress",
         .args = {"progress", "reopen", "--progress-id=5", "--note=typo", "-l", "de"},
         .stubs = {reply("PATCH", "/api/progress/5/reopen", 200, progressReply(5))},
         .out = progressWithPdfsPrinted(5),
         .requests = {{"PATCH", "/api/progress/5/reopen", "lang=de", R"({"note":"typo"})"}}},
        {.name = "reopen: the argument behind an explicit 0",
         .args = {"progress", "reopen", "6", "--progress-id=0", "--note=wrong & late"},
         .stubs = {reply("PATCH", "/api/progress/6/reopen", 200, progressReply(6))},
         .out = progressWithPdfsPrinted(6),
         .requests = {{"PATCH", "/api/progress/6/reopen", "", R"({"note":"wrong \u0026 late"})"}}},
        {.name = "an empty note is refused before any request",
         .args = {"progress", "reopen", "--progress-id=5", "--note="},
         .err = "Note flag is empty. Provide reason to reopen progress\n",
         .status = 1,
         .configured = false},
        {.name = "reopen needs a note",
         .args = {"progress", "reopen", "--progress-id=5"},
         .err = usageError("required flag(s) \"note\" not set"),
         .status = 1},
        {.name = "reopen refused by the server",
         .args = {"progress", "reopen", "--progress-id=5", "--note=n"},
         .stubs = {reply("PATCH", "/api/progress/5/reopen", 400, "not finished")},
         .err = "Error occurred while reopening progress: The server returned the following error: not finished\n"
                "Request url: {url}/api/progress/5/reopen\n",
         .status = 1,
         .requests = {{"PATCH", "/api/progress/5/reopen", "", R"({"note":"n"})"}}},
        {.name = "reopen with a reply that is no progress",
         .args = {"progress", "reopen", "--progress-id=5", "--note=n"},
         .stubs = {reply("PATCH", "/api/progress/5/reopen", 200, "ok")},
         .err = "Error parsing response from server: <*>\nOriginal response: ok\n",
         .status = 1,
         .requests = {{"PATCH", "/api/progress/5/reopen", "", R"({"note":"n"})"}}},
        {.name = "attach classifier entries",
         .args = {"progress", "add", "classifier-entry", "--progress-id=5", "--classifier-entry-ids=3,4"},
         .stubs = {reply("PATCH", "/api/external-classifier-entry/external-classifier-entry-assignments", 200, "")},
         .err = "Successfully update external classifier entries of progress\n",
         .requests = {{"PATCH", "/api/external-classifier-entry/external-classifier-entry-assignments", "",
                       R"({"assets":{"progress":[5]},"externalClassifiers":{"attach":[3,4],"detach":[]}})"}}},
        {.name = "detach classifier entries, sent unchecked",
         .args = {"progress", "remove", "classifier-entry", "--progress-id=5", "--classifier-entry-ids=0"},
         .stubs = {reply("PATCH", "/api/external-classifier-entry/external-classifier-entry-assignments", 204, "")},
         .err = "Successfully update external classifier entries of progress\n",
         .requests = {{"PATCH", "/api/external-classifier-entry/external-classifier-entry-assignments", "",
                       R"({"assets":{"progress":[5]},"externalClassifiers":{"attach":[],"detach":[0]}})"}}},
        {.name = "attach to progress 0",
         .args = {"progress", "add", "classifier-entry", "--progress-id=0", "--classifier-entry-ids=1"},
         .err = "Asset ID must be positive\n",
         .status = 1},
        {.name = "attach entry 0",
         .args = {"progress", "add", "classifier-entry", "--progress-id=2", "--classifier-entry-ids=1,0"},
         .err = "Classifier entry IDs must be positive\n",
         .status = 1},
        {.name = "attach needs the progress flag",
         .args = {"progress", "add", "classifier-entry", "--classifier-entry-ids=1"},
         .err = usageError("required flag(s) \"progress-id\" not set"),
         .status = 1},
        {.name = "detach failure",
         .args = {"progress", "remove", "classifier-entry", "--progress-id=5", "--classifier-entry-ids=3"},
         .stubs = {reply("PATCH", "/api/external-classifier-entry/external-classifier-entry-assignments", 500, "x")},
         .err = "Error occurred while updating the external classifier entries of progress: The server returned the "
                "following error: x\nRequest url: {url}/api/external-classifier-entry/"
                "external-classifier-entry-assignments\n",
         .status = 1,
         .requests = {{"PATCH", "/api/external-classifier-entry/external-classifier-entry-assignments", "",
                       R"({"assets":{"progress":[5]},"externalClassifiers":{"attach":[],"detach":[3]}})"}}},
    };
    // The cases marked as not configured prove that a check runs before the config is loaded;
    // moving that check later would change the reported error.
    for (const auto& c : cases) runCase(c);
}

// Compares selected passages of the help and not the full text, so other parts can change freely.
// The passages quote names, defaults and descriptions exactly, and rewording any of these requires
// a change here.
TEST(Progress, HelpNamesEveryCommandAndFlag) {
    // The help lists done but not completed, although --state=completed is accepted and sent as
    // done. The two defaults shown, done and intersection, are the ones that make up
    // kDefaultFilters, so changing a default affects both places. -l is shown here too, next to
    // the flags that filter the list.
    expectHelp({"progress", "ls"},
               {"List all finished progresses, to retrieve all unfinished progresses set the --state=in-progress flag.",
                "zem progress ls [flags]", "ls, list",
                "--state string Filter progress by state, possible values are: all, in-progress, problem, paused, "
                "done (default \"done\")",
                "--classifier-combination string Set on \"union\" or \"intersection\" for applying that combination "
                "operation on the results from the classifier entries (default \"intersection\")",
                "--order-ids ints Filter list by order ids. Usage: --order-ids=1,2,3",
                "-l, --lang string Language to use; if not set the servers default is used; does not always have an "
                "effect"});
    // Two usage lines are expected because get runs by itself with an id and also leads to
    // subcommands.
    expectHelp({"progress", "get"}, {"Retrieve a single progress by ID.", "zem progress get [progress-id] [flags]",
                                     "zem progress get [command]", "--progress-id int The ID of the progress"});
    // The id is shown in brackets as optional, since --progress-id can supply it instead.
    expectHelp({"progress", "history"},
               {"Get history of progress state changes and changes in the passed property",
                "zem progress history [progress-id] [flags]"});
    // The help names three allowed values, but the command does not enforce them: an earlier case
    // sends archived=bogus.
    expectHelp({"progress", "get", "media-feedback"},
               {"--archived string Filters the media feedback by 'archived' property. Allowed values are: (include | "
                "exclude | only) (default \"exclude\")"});
    // The default of true has no effect on its own, because leaving out --locked is refused as a
    // required flag that is not set.
    expectHelp({"progress", "lock"}, {"Lock and Unlock progress by ID",
                                      "--locked The progress should be lock or unlock (default true)"});
    // The note is described as the reason for reopening; the cases above show that it has to be
    // present and not empty.
    expectHelp({"progress", "reopen"}, {"Reopen progress by ID", "--note string Reason of reopening progress"});
    // Both flags are marked as required in their descriptions. The promise that unknown ids are
    // ignored concerns positive ids the server does not know; an id of 0 is refused by the command
    // before any request.
    expectHelp({"progress", "add", "classifier-entry"},
               {"Add classifier entry in progress. In case any of the progress or external classifier entry ids",
                "doesn't exist, the command will automatically ignore it not resulting in an error",
                "--classifier-entry-ids ints The IDs of the classifier entries (required)",
                "--progress-id int The ID of the progress (required)"});
}

}  // namespace
}  // namespace zem::e2e
