// The task commands: the listing's own paging rule (pages of 100, at least 20 per page), one
// task, and the classifier entries read from the task itself.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cases.hpp"

namespace zem::e2e {
namespace {

// Runs the task commands against stubbed server replies and compares what they print, their exit
// status and the requests that arrive. Small builders make both sides from the same ids: taskReply
// and taskPage write the server's JSON, taskPrinted and printedTasks the output expected for it.
// The tests on listing and getting hold tables of Case rows and hand them one by one to runCase;
// the help test passes text fragments to expectHelp. The printed layout stands in two places,
// kTaskPrinted for a full task and taskPrinted for a bare one, so a change to the keys or their
// order concerns both.
const std::string kTaskReply =
    R"({"id": 9, "assigneeId": 4, "assigneeUserName": "ann", "createdAt": "2024-01-02T10:00:00.5+01:00",)"
    R"( "createdBy": 1, "description": "Check <valve> & seal", "dueDate": null, "priority": 2, "progressId": 70,)"
    R"( "rowId": 300, "state": "not-started", "title": "Valve", "updatedAt": "2024-01-03T08:00:00Z", "more": 1})";
// The output differs from kTaskReply on purpose: the unknown key "more" is dropped, and
// createdByUserName, updatedBy and updatedByUserName, which the reply lacks, come out as null.
// Timestamps keep their fraction and offset as sent, and <, > and & are printed without escapes.
const std::string kTaskPrinted = R"({
  "id": 9,
  "assigneeId": 4,
  "assigneeUserName": "ann",
  "createdAt": "2024-01-02T10:00:00.5+01:00",
  "createdBy": 1,
  "createdByUserName": null,
  "description": "Check <valve> & seal",
  "dueDate": null,
  "priority": 2,
  "progressId": 70,
  "rowId": 300,
  "state": "not-started",
  "title": "Valve",
  "updatedAt": "2024-01-03T08:00:00Z",
  "updatedBy": null,
  "updatedByUserName": null
}
)";

// Gives only the id, so that all other fields fall back to their defaults; taskReply(10) is
// {"id":10}.
std::string taskReply(int id) { return R"({"id":)" + std::to_string(id) + "}"; }
// The counterpart of taskReply: with nothing but an id in the reply, the nullable fields print as
// null, the other texts as "" and the other numbers as 0. The closing line break belongs to the
// text, as it does in kTaskPrinted.
std::string taskPrinted(int id) {
    return "{\n  \"id\": " + std::to_string(id) +
           ",\n  \"assigneeId\": null,\n  \"assigneeUserName\": null,\n  \"createdAt\": \"\",\n"
           "  \"createdBy\": null,\n  \"createdByUserName\": null,\n  \"description\": \"\",\n  \"dueDate\": null,\n"
           "  \"priority\": 0,\n  \"progressId\": 0,\n  \"rowId\": 0,\n  \"state\": \"\",\n  \"title\": \"\",\n"
           "  \"updatedAt\": \"\",\n  \"updatedBy\": null,\n  \"updatedByUserName\": null\n}\n";
}

// Page `index` of a list, holding the tasks `first` .. `first + count - 1`.
std::string taskPage(int first, int count, int index = 0) {
    // A count of 0 leaves this empty and gives a valid page with "items":[].
    std::string items;
    // The comma goes in front of each task but the first, because JSON allows none after the last
    // one.
    for (int id = first; id < first + count; ++id) items += (items.empty() ? "" : ",") + taskReply(id);
    // The pageSize in the body stays 100 even in cases that request 20, 50 or 500; their expected
    // output depends on the items alone. taskPage(101, 1, 1) gives page index 1 with the single
    // task 101.
    return R"({"pageIndex":)" + std::to_string(index) + R"(,"pageSize":100,"items":[)" + items + "]}";
}

// Takes the same first and count as taskPage, but knows no pages: the tasks of taskPage(1, 100)
// and taskPage(101, 1, 1) together are printedTasks(1, 101), one list.
std::string printedTasks(int first, int count) {
    std::vector<std::string> printed;
    for (int id = first; id < first + count; ++id) printed.push_back(taskPrinted(id));
    return printedList(printed);
}

// The query has to be given percent-encoded and in the order in which the command sends it, the
// same text that the case repeats under its requests.
Stub taskLsReply(std::string query, std::string body) {
    return Stub{.method = "GET", .path = "/api/task", .query = std::move(query), .body = std::move(body)};
}

// Without the word all, a listing makes at most one request. Rows that give neither stubs nor
// requests expect the command to stop on a bad flag or a missing configuration before it contacts
// the server.
TEST(TaskLs, OnePage) {
    // The expected queries have their keys in alphabetical order, while repeated states keep the
    // order of the command line and lose their quotes. In the dates ":" becomes %3A and "+"
    // becomes %2B, since a bare plus in a query can be read as a blank. Sizes below 20 are raised,
    // so 5 and -3 both send 20, and 050 sends 50, not the 40 it would be in octal. The row with
    // two bad flags expects the message on page-size, which fixes the order of the checks. A reply
    // that does not decode is quoted in full after the parser's own wording, for which <*> stands.
    const std::vector<Case> cases = {
        {.name = "no flags: one page of 100 from index 0",
         .args = {"task", "ls"},
         .stubs = {taskLsReply("pageIndex=0&pageSize=100",
                               R"({"pageIndex":0,"pageSize":100,"items":[)" + kTaskReply + "," + taskReply(10) + "]}")},
         .out = printedList({kTaskPrinted, taskPrinted(10)}),
         .requests = {{"GET", "/api/task", "pageIndex=0&pageSize=100"}}},
        {.name = "filters; states repeat in command-line order; arguments ignored",
         .args = {"task", "ls", "x", "--states=not-started,\"in-progress\"", "--states=done",
                  "--created-at=2019-07-23T13:10:11+02:00..2019-08-23T13:10:11+02:00", "--due-date=..2024-01-01T00:00:00Z",
                  "--page-index=3"},
         .stubs = {taskLsReply("createdAt=2019-07-23T13%3A10%3A11%2B02%3A00..2019-08-23T13%3A10%3A11%2B02%3A00&"
                               "dueDate=..2024-01-01T00%3A00%3A00Z&pageIndex=3&pageSize=100&states=not-started&"
                               "states=in-progress&states=done",
                               R"({"items":[]})")},
         .out = "[]\n",
         .requests = {{"GET", "/api/task",
                       "createdAt=2019-07-23T13%3A10%3A11%2B02%3A00..2019-08-23T13%3A10%3A11%2B02%3A00&"
                       "dueDate=..2024-01-01T00%3A00%3A00Z&pageIndex=3&pageSize=100&states=not-started&"
                       "states=in-progress&states=done"}}},
        {.name = "a small page size is raised to 20",
         .args = {"task", "ls", "--page-size=5"},
         .stubs = {taskLsReply("pageIndex=0&pageSize=20", taskPage(1, 1))},
         .out = printedTasks(1, 1),
         .requests = {{"GET", "/api/task", "pageIndex=0&pageSize=20"}}},
        {.name = "zero and negative sizes too",
         .args = {"task", "ls", "--page-size=-3"},
         .stubs = {taskLsReply("pageIndex=0&pageSize=20", taskPage(1, 1))},
         .out = printedTasks(1, 1),
         .requests = {{"GET", "/api/task", "pageIndex=0&pageSize=20"}}},
        {.name = "no upper limit",
         .args = {"task", "ls", "--page-size=500"},
         .stubs = {taskLsReply("pageIndex=0&pageSize=500", taskPage(1, 1))},
         .out = printedTasks(1, 1),
         .requests = {{"GET", "/api/task", "pageIndex=0&pageSize=500"}}},
        {.name = "the size is sent in decimal",
         .args = {"task", "ls", "--page-size=050"},
         .stubs = {taskLsReply("pageIndex=0&pageSize=50", taskPage(1, 1))},
         .out = printedTasks(1, 1),
         .requests = {{"GET", "/api/task", "pageIndex=0&pageSize=50"}}},
        {.name = "a size that is no number",
         .args = {"task", "ls", "--page-size=abc", "--page-index=-1"},
         .err = "Flag page-size is not a valid integer: abc\n",
         .status = 1},
        {.name = "an empty size",
         .args = {"task", "ls", "--page-size="},
         .err = "Flag page-size is not a valid integer: \n",
         .status = 1},
        {.name = "the word all only in lower case",
         .args = {"task", "ls", "--page-size=ALL"},
         .err = "Flag page-size is not a valid integer: ALL\n",
         .status = 1},
        {.name = "a negative page index",
         .args = {"task", "ls", "--page-size=20", "--page-index=-1"},
         .err = "Flag page-index must be positive integer\n",
         .status = 1},
        {.name = "a task that does not decode",
         .args = {"task", "ls"},
         .stubs = {taskLsReply("pageIndex=0&pageSize=100", R"({"items":[{"priority":-1}]})")},
         .err = "Error parsing response from server: <*>\nOriginal response: {\"items\":[{\"priority\":-1}]}\n",
         .status = 1,
         .requests = {{"GET", "/api/task", "pageIndex=0&pageSize=100"}}},
        {.name = "an empty answer",
         .args = {"task", "ls"},
         .stubs = {taskLsReply("pageIndex=0&pageSize=100", "")},
         .err = "Error parsing response from server: <*>\nOriginal response: \n",
         .status = 1,
         .requests = {{"GET", "/api/task", "pageIndex=0&pageSize=100"}}},
        {.name = "unconfigured",
         .args = {"task", "ls"},
         .err = kNotConfigured,
         .status = 1,
         .configured = false},
    };
    // The rows do not build on each other: each brings its own arguments and stubs, so they can be
    // reordered or extended freely.
    for (const auto& c : cases) runCase(c);
}

// Each case here pauses half a second after every page.
TEST(TaskLs, FetchAllByHundred) {
    // The first reply holds 100 tasks, a full page, so the command must ask for index 1; that page
    // holds one task, is short and ends the loop, and all 101 tasks are printed as one list. The
    // states filter has to be repeated on every page. In the second row the reply has no items key
    // at all, which counts as an empty page and prints [] after one request. The 502 in the last
    // row ends the run with no output at all.
    const std::vector<Case> cases = {
        {.name = "pages of 100 from index 0 until a short page; the index flag is not used",
         .args = {"task", "ls", "--page-size=all", "--page-index=3", "--states=done"},
         .stubs = {taskLsReply("pageIndex=0&pageSize=100&states=done", taskPage(1, 100)),
                   taskLsReply("pageIndex=1&pageSize=100&states=done", taskPage(101, 1, 1))},
         .out = printedTasks(1, 101),
         .requests = {{"GET", "/api/task", "pageIndex=0&pageSize=100&states=done"},
                      {"GET", "/api/task", "pageIndex=1&pageSize=100&states=done"}}},
        {.name = "nothing found prints an empty list",
         .args = {"task", "ls", "--page-size=all"},
         .stubs = {taskLsReply("pageIndex=0&pageSize=100", R"({"pageIndex":0,"pageSize":100})")},
         .out = "[]\n",
         .requests = {{"GET", "/api/task", "pageIndex=0&pageSize=100"}}},
        {.name = "a failing page prints nothing",
         .args = {"task", "ls", "--page-size=all"},
         .stubs = {Stub{.method = "GET", .path = "/api/task", .status = 502, .body = "gateway"}},
         .err = "Error running GET api/task: The server returned the following error: gateway\n"
                "Request url: {url}/api/task?pageIndex=0&pageSize=100\n",
         .status = 1,
         .requests = {{"GET", "/api/task", "pageIndex=0&pageSize=100"}}},
    };
    for (const auto& c : cases) runCase(c);
}

// The entry in the reply carries only id and externalClassifierId. The rest shows the defaults:
// null where a field may be missing, "" for the two timestamps and false for archived.
const std::string kEntriesPrinted = R"([
  {
    "id": 3,
    "name": null,
    "externalClassifierId": 2,
    "data": null,
    "createdAt": "",
    "createdBy": null,
    "createdByUserName": null,
    "updatedAt": "",
    "updatedBy": null,
    "archived": false,
    "updatedByUserName": null
  }
]
)";

// Both commands request /api/task/<id>; the entry list is a field of the same answer and has no
// request of its own. In rows with .configured = false the expected error is about the id, which
// proves that the id is read before the configuration.
TEST(TaskGet, TaskAndItsClassifierEntries) {
    // With --task-id=10 and the argument 9, only task 10 is requested. For the entries, a missing
    // key prints null and not [], whereas an object in place of the list is a decoding error. A
    // refused request has a different opening for each command: the plain get names the request,
    // the entry command says what it was retrieving.
    const std::vector<Case> cases = {
        {.name = "get by argument",
         .args = {"task", "get", "9"},
         .stubs = {reply("GET", "/api/task/9", 200, kTaskReply)},
         .out = kTaskPrinted,
         .requests = {{"GET", "/api/task/9"}}},
        {.name = "the flag wins",
         .args = {"task", "get", "--task-id=10", "9"},
         .stubs = {reply("GET", "/api/task/10", 200, taskReply(10))},
         .out = taskPrinted(10),
         .requests = {{"GET", "/api/task/10"}}},
        {.name = "without an id, before the configuration is read",
         .args = {"task", "get"},
         .err = "No task-id specified\n",
         .status = 1,
         .configured = false},
        {.name = "a missing task",
         .args = {"task", "get", "9"},
         .stubs = {reply("GET", "/api/task/9", 404, "none")},
         .err = "Error running GET api/task/9: Requested resource not found. Original error: none\n"
                "Request url: {url}/api/task/9\n",
         .status = 1,
         .requests = {{"GET", "/api/task/9"}}},
        {.name = "only the entry list of the task is printed",
         .args = {"task", "get", "classifier-entry", "9"},
         .stubs = {reply("GET", "/api/task/9", 200,
                         R"({"id": 9, "title": "Valve", "externalClassifierEntries": [{"id": 3, "externalClassifierId": 2}]})")},
         .out = kEntriesPrinted,
         .requests = {{"GET", "/api/task/9"}}},
        {.name = "a task without entries prints null",
         .args = {"task", "get", "classifier-entry", "--task-id=9"},
         .stubs = {reply("GET", "/api/task/9", 200, kTaskReply)},
         .out = "null\n",
         .requests = {{"GET", "/api/task/9"}}},
        {.name = "entries: refused",
         .args = {"task", "get", "classifier-entry", "9"},
         .stubs = {reply("GET", "/api/task/9", 403, "no")},
         .err = "Error occurred while retrieving external classifier entries of the task: No permissions for this "
                "request. Original error: no\nRequest url: {url}/api/task/9\n",
         .status = 1,
         .requests = {{"GET", "/api/task/9"}}},
        {.name = "entries: an answer that does not decode",
         .args = {"task", "get", "classifier-entry", "9"},
         .stubs = {reply("GET", "/api/task/9", 200, R"({"externalClassifierEntries": {}})")},
         .err = "Error parsing response from server: <*>\nOriginal response: {\"externalClassifierEntries\": {}}\n",
         .status = 1,
         .requests = {{"GET", "/api/task/9"}}},
        {.name = "entries: the id is read before the configuration",
         .args = {"task", "get", "classifier-entry", "nine"},
         .err = "Cannot parse task-id\n",
         .status = 1,
         .configured = false},
    };
    for (const auto& c : cases) runCase(c);
}

// Pins the wording of flags and defaults that users see, so a changed flag description must be
// changed here too.
TEST(Task, Help) {
    // The page size is a string flag because it takes the word all as well as a number; the page
    // index is a plain int.
    expectHelp({"task", "ls"},
               {"List the task", "--page-size string Limit the maximum of returned entities. Can be between 20 and 200. "
                                 "(default \"100\")",
                "--page-index int The page index used for pagination, starts with 0. (default: \"0\")",
                "--states strings Filter the task list by states.Usage: --states=\"not-started\",\"in-progress\""});
    // The usage line shows the id in brackets, as optional, because --task-id can give it instead.
    expectHelp({"task", "get"}, {"Get single task with ID", "zem task get [task-id] [flags]", "--task-id int The ID of the task"});
}

}  // namespace
}  // namespace zem::e2e
