// The order listing and reading, the scheduled-order listing, the order contents and the
// deletion of an instruction assignment, with the exact requests they send.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cases.hpp"
#include "test_order_fixtures.hpp"

namespace zem::e2e {
namespace {

// A page envelope holding the orders `first` .. `first + count - 1`.
std::string orderPage(int first, int count) {
    // Starts empty, so a count of 0 leaves "items":[] in the envelope.
    std::string items;
    // The comma goes in front of every order but the first, because items is still empty on the
    // first pass. With first 30 and count 2 this gives order 30, a comma, then order 31. The
    // parentheses are needed since + binds tighter than ?:.
    for (int id = first; id < first + count; ++id) items += (items.empty() ? "" : ",") + orderReply(id);
    // Page index and size in the envelope are fixed at 0 and 200 whatever was asked. The case that
    // requests page 2 with size 50 gets this same envelope and still prints its orders, so the
    // command must not rely on these two values there.
    return R"({"pageIndex":0,"pageSize":200,"items":[)" + items + "]}";
}

// Expected output matching orderPage: call it with the same first and count, or the ids drift
// apart. The ids run up to first + count - 1, so (1, 200) covers 1 to 200.
std::string printedOrders(int first, int count) {
    std::vector<std::string> printed;
    for (int id = first; id < first + count; ++id) printed.push_back(orderPrinted(id));
    return printedList(printed);
}

// Takes the query where reply() takes a method, path and status, because the listing cases differ
// mainly in their query string. Both strings are taken by value and moved into the stub.
Stub orderLsReply(std::string query, std::string body) {
    // The status is left at the default of Stub, which the cases treat as success. A failing page
    // therefore needs a Stub written out by hand, as in the 500 case below.
    return Stub{.method = "GET", .path = "/api/order", .query = std::move(query), .body = std::move(body)};
}

// A page with no items is shorter than the page size, so a fetch of all pages ends after it and
// the command prints "[]".
const std::string kEmptyPage = R"({"pageIndex":0,"pageSize":200,"items":[]})";

// Each case here fetches every page and so pauses half a second per page.
TEST(OrderLs, FetchAll) {
    // Query of the first page when everything is fetched. Keys are sent in ascending order, so
    // "&states=..." can simply be appended, as it sorts after pageSize. "ids" sorts between
    // archived and pageIndex, which is why the cases with order ids spell out the whole query.
    const std::string q0 = "archived=exclude&pageIndex=0&pageSize=200";
    // Paging stops at the first page with fewer than 200 orders. Two orders mean one request;
    // exactly 200 cannot be told from a longer list, so pageIndex=1 is asked for and its empty
    // answer ends the run. --page-size=0 also means fetch everything. Output is held back until
    // the last page has arrived, so a 500 on the second page leaves standard output empty although
    // 200 orders were already read.
    const std::vector<Case> cases = {
        {.name = "no flags: archived=exclude, pages of 200, no states key",
         .args = {"order", "ls"},
         .stubs = {orderLsReply(q0, R"({"pageIndex":0,"pageSize":200,"items":[)" + kOrderReply + "," +
                                         orderReply(13) + "]}")},
         .out = printedList({kOrderPrinted, orderPrinted(13)}),
         .requests = {{"GET", "/api/order", q0}}},
        {.name = "a full page of 200 is followed by one more request",
         .args = {"order", "list"},
         .stubs = {orderLsReply(q0, orderPage(1, 200)),
                   orderLsReply("archived=exclude&pageIndex=1&pageSize=200", R"({"pageIndex":1,"pageSize":200,"items":[]})")},
         .out = printedOrders(1, 200),
         .requests = {{"GET", "/api/order", q0}, {"GET", "/api/order", "archived=exclude&pageIndex=1&pageSize=200"}}},
        {.name = "--all alone sends states=all; nothing found prints an empty list",
         .args = {"order", "ls", "--all"},
         .stubs = {orderLsReply(q0 + "&states=all", kEmptyPage)},
         .out = "[]\n",
         .requests = {{"GET", "/api/order", q0 + "&states=all"}}},
        {.name = "one state",
         .args = {"order", "ls", "--states=paused"},
         .stubs = {orderLsReply(q0 + "&states=paused", kEmptyPage)},
         .out = "[]\n",
         .requests = {{"GET", "/api/order", q0 + "&states=paused"}}},
        {.name = "order ids are looked up in every state",
         .args = {"order", "ls", "--order-ids=5,7"},
         .stubs = {orderLsReply("archived=exclude&ids=%5B5%2C7%5D&pageIndex=0&pageSize=200&states=all", kEmptyPage)},
         .out = "[]\n",
         .requests = {{"GET", "/api/order", "archived=exclude&ids=%5B5%2C7%5D&pageIndex=0&pageSize=200&states=all"}}},
        {.name = "order ids with states: the states repeat in command-line order",
         .args = {"order", "ls", "-a=false", "--order-ids=5", "--states=problem,paused", "--states", "done"},
         .stubs = {orderLsReply("archived=exclude&ids=%5B5%5D&pageIndex=0&pageSize=200&states=problem&states=paused&"
                                "states=done",
                                kEmptyPage)},
         .out = "[]\n",
         .requests = {{"GET", "/api/order",
                       "archived=exclude&ids=%5B5%5D&pageIndex=0&pageSize=200&states=problem&states=paused&"
                       "states=done"}}},
        {.name = "a page that fails prints nothing of the pages before",
         .args = {"order", "ls", "--page-size=0"},
         .stubs = {orderLsReply(q0, orderPage(1, 200)),
                   Stub{.method = "GET", .path = "/api/order", .status = 500, .body = "boom"}},
         .err = "Error running GET api/order: The server returned the following error: boom\n"
                "Request url: {url}/api/order?archived=exclude&pageIndex=1&pageSize=200\n",
         .status = 1,
         .requests = {{"GET", "/api/order", q0}, {"GET", "/api/order", "archived=exclude&pageIndex=1&pageSize=200"}}},
    };
    // Order ids without --states add states=all, so that finished orders are found too; explicit
    // states replace that. Several states go out as repeated keys, while the ids share one
    // bracketed list: 5,7 becomes [5,7], encoded as %5B5%2C7%5D.
    for (const auto& c : cases) runCase(c);
}

// A page size other than 0 turns off the fetch of all pages: one request is sent, with pageIndex 0
// unless --page-index says otherwise. The configured = false entries fix the order of checks,
// since their own error must appear in place of kNotConfigured.
TEST(OrderLs, OnePageAndFilters) {
    // Expected query for the case with every filter, used both for its stub and its request. Lists
    // are JSON arrays put through form encoding: the custom ids decode to ["a b","c","x,y"], with
    // a space as + and a comma as %2C. A literal + in a time zone has to become %2B, or the server
    // would read it as a space.
    const std::string everyFilter =
        "archived=only&assigneeId=%5B1%2C2%5D&canBeTakenOver=false&classifierCombination=intersection&"
        "createdAt=..2024-01-01T00%3A00%3A00Z&customOrderIds=%5B%22a+b%22%2C%22c%22%2C%22x%2Cy%22%5D&"
        "dueDate=2024-01-01T00%3A00%3A00Z..&includeClassifierChildren=true&includeClassifierParents=true&lang=de&"
        "pageIndex=2&pageSize=50&priority=%5B1%2C3%5D&search=Line+4+%26+co&selectedClassifierEntryIds=%5B8%2C9%5D&"
        "selectedClassifierIds=%5B7%5D&"
        "startDate=2019-07-23T13%3A10%3A11%2B02%3A00..2019-08-23T13%3A10%3A11%2B02%3A00&"
        "subAssigneeId=%5B4%2C-2%5D&updatedAt=..2024-02-01T00%3A00%3A00Z";
    // List flags may repeat or take commas: --assignee-id=1 --assignee-id=2 and
    // --classifier-entry-ids=8,9 both give one array. Custom ids are read like CSV, so the quotes
    // around "x,y" keep its comma, and outer blanks are trimmed: " a b " becomes "a b".
    // Sub-assignee -2 passes, as these ids are not checked for sign.
    const std::vector<Case> cases = {
        {.name = "one page: only that page's items",
         .args = {"order", "ls", "--page-size=50", "--page-index=2"},
         .stubs = {orderLsReply("archived=exclude&pageIndex=2&pageSize=50", orderPage(30, 2))},
         .out = printedOrders(30, 2),
         .requests = {{"GET", "/api/order", "archived=exclude&pageIndex=2&pageSize=50"}}},
        {.name = "every filter of the listing, keys ascending, lists in bracket form",
         .args = {"order", "ls", "--page-size=50", "--page-index=2", "--can-be-taken-over=false",
                  "--sub-assignee-id=4,-2", "--assignee-id=1", "--assignee-id=2", "--priority=1", "--priority=3",
                  "--custom-order-ids= a b ,c", "--custom-order-ids=\"x,y\"", "--search=Line 4 & co",
                  "--start-date=2019-07-23T13:10:11+02:00..2019-08-23T13:10:11+02:00",
                  "--due-date=2024-01-01T00:00:00Z..", "--created-at=..2024-01-01T00:00:00Z",
                  "--updated-at=..2024-02-01T00:00:00Z", "--classifier-combination=intersection",
                  "--include-classifier-children", "--include-classifier-parents", "--classifier-ids=7",
                  "--classifier-entry-ids=8,9", "-l", "de", "--archived=only"},
         .stubs = {orderLsReply(everyFilter, orderPage(1, 1))},
         .out = printedOrders(1, 1),
         .requests = {{"GET", "/api/order", everyFilter}}},
        {.name = "switches given as false and an empty archive mode send nothing",
         .args = {"order", "ls", "--page-size=20", "--include-classifier-children=false", "--archived=",
                  "--can-be-taken-over", "--classifier-combination=union"},
         .stubs = {orderLsReply("canBeTakenOver=true&classifierCombination=union&pageIndex=0&pageSize=20", kEmptyPage)},
         .out = "[]\n",
         .requests = {{"GET", "/api/order", "canBeTakenOver=true&classifierCombination=union&pageIndex=0&pageSize=20"}}},
        {.name = "order id 0 passes; arguments are ignored",
         .args = {"order", "ls", "anything", "--order-ids=0", "--page-size=20", "more"},
         .stubs = {orderLsReply("archived=exclude&ids=%5B0%5D&pageIndex=0&pageSize=20&states=all", kEmptyPage)},
         .out = "[]\n",
         .requests = {{"GET", "/api/order", "archived=exclude&ids=%5B0%5D&pageIndex=0&pageSize=20&states=all"}}},
        {.name = "--all with --states stops before the configuration is read",
         .args = {"order", "ls", "--all", "--states=paused"},
         .err = "Cannot use \"states\" and \"--all or -a\" flags together\n",
         .status = 1,
         .configured = false},
        {.name = "a negative order id stops before the configuration is read",
         .args = {"order", "ls", "--order-ids=3,-1"},
         .err = "Order ids must be positive\n",
         .status = 1,
         .configured = false},
        {.name = "negative page index with a page size",
         .args = {"order", "ls", "--page-size=50", "--page-index=-1"},
         .err = "pageIndex needs to be a positive integer\n",
         .status = 1},
        {.name = "page size that is no number",
         .args = {"order", "ls", "--page-size=abc"},
         .err = "Flag page-size is not a valid integer: abc\n",
         .status = 1},
        {.name = "an order id that is no number",
         .args = {"order", "ls", "--order-ids=5,x"},
         .err = usageError("invalid argument \"5,x\" for \"--order-ids\" flag: element \"x\" is not a decimal integer"),
         .status = 1},
        {.name = "an order that does not decode",
         .args = {"order", "ls", "--page-size=20"},
         .stubs = {orderLsReply("archived=exclude&pageIndex=0&pageSize=20", R"({"items":[{"id":-1}]})")},
         .err = "Error parsing response from server: <*>\nOriginal response: {\"items\":[{\"id\":-1}]}\n",
         .status = 1,
         .requests = {{"GET", "/api/order", "archived=exclude&pageIndex=0&pageSize=20"}}},
        {.name = "unconfigured",
         .args = {"order", "ls", "--page-size=20"},
         .err = kNotConfigured,
         .status = 1,
         .configured = false},
    };
    // False does not mean the same for each switch. --include-classifier-children=false leaves its
    // key out, but --can-be-taken-over=false sends false, because there "not given" and "false"
    // are different filters. An empty --archived= drops the key that otherwise defaults to
    // exclude.
    for (const auto& c : cases) runCase(c);
}

// Key "b" stands before "a" inside data to prove that free-form data keeps the server's order
// instead of being sorted. The angle brackets check escaping inside that nested object, and the
// updater fields are left out to show their defaults.
const std::string kEntryReply =
    R"([{"id": 3, "name": "Line 4", "externalClassifierId": 2, "data": {"b": 1, "a": "<x>"},)"
    R"( "createdAt": "2021-01-01T00:00:00Z", "archived": true}])";
const std::string kEntryPrinted = R"([
  {
    "id": 3,
    "name": "Line 4",
    "externalClassifierId": 2,
    "data": {
      "b": 1,
      "a": "\u003cx\u003e"
    },
    "createdAt": "2021-01-01T00:00:00Z",
    "createdBy": null,
    "createdByUserName": null,
    "updatedAt": "",
    "updatedBy": null,
    "archived": true,
    "updatedByUserName": null
  }
]
)";

// The id comes from --order-id first and from the argument second, so "--order-id=12 9" reads
// order 12 and ignores 9. classifier-entry is a subcommand of get, so that word is not taken for
// an order id, and it follows the same id rule.
TEST(OrderGet, OrderAndItsClassifierEntries) {
    // "order get" looks for an id before it reads the configuration, so a missing id is reported
    // even when nothing is configured. The entry listing accepts --lang but its request carries no
    // query, whereas reading the order sends lang=de.
    const std::vector<Case> cases = {
        {.name = "get by argument with a language",
         .args = {"order", "get", "12", "--lang=de"},
         .stubs = {reply("GET", "/api/order/12", 200, kOrderReply)},
         .out = kOrderPrinted,
         .requests = {{"GET", "/api/order/12", "lang=de"}}},
        {.name = "the flag wins over the argument",
         .args = {"order", "get", "--order-id=12", "9"},
         .stubs = {reply("GET", "/api/order/12", 200, orderReply(12))},
         .out = orderPrinted(12),
         .requests = {{"GET", "/api/order/12"}}},
        {.name = "without an id, before the configuration is read",
         .args = {"order", "get"},
         .err = "No order-id specified\n",
         .status = 1,
         .configured = false},
        {.name = "two arguments",
         .args = {"order", "get", "1", "2"},
         .err = usageError("accepts at most 1 arg(s), received 2"),
         .status = 1},
        {.name = "a missing order",
         .args = {"order", "get", "77"},
         .stubs = {reply("GET", "/api/order/77", 404, "nope")},
         .err = "Error running GET api/order/77: Requested resource not found. Original error: nope\n"
                "Request url: {url}/api/order/77\n",
         .status = 1,
         .requests = {{"GET", "/api/order/77"}}},
        {.name = "classifier entries by argument; the language is not sent",
         .args = {"order", "get", "classifier-entry", "4", "--lang=de"},
         .stubs = {reply("GET", "/api/order/4/external-classifier-entry", 200, kEntryReply)},
         .out = kEntryPrinted,
         .requests = {{"GET", "/api/order/4/external-classifier-entry"}}},
        {.name = "classifier entries by flag under the alias",
         .args = {"order", "get", "class-e", "--order-id=4"},
         .stubs = {reply("GET", "/api/order/4/external-classifier-entry", 200, "[]")},
         .out = "[]\n",
         .requests = {{"GET", "/api/order/4/external-classifier-entry"}}},
        {.name = "classifier entries without an id",
         .args = {"order", "get", "classifier-entry"},
         .err = "No order-id specified\n",
         .status = 1},
    };
    // Too many arguments are turned down by the argument count check and reported through
    // usageError, while a missing id gives the command's own one-line message.
    for (const auto& c : cases) runCase(c);
}

// This listing takes many of the filters of "order ls" but has its own route. It sends neither
// archived=exclude nor page keys, so a call with one filter has a query of just that filter, and
// --archived is an unknown flag here.
TEST(OrderScheduledLs, SharesTheListingFilters) {
    // The first reply leaves out many keys to fix what each prints when absent: "" for description
    // and comments, 0 for priority, false for canBeTakenOver and null for dueDate and the
    // assignee. startDate is printed as received, while createdAt is reformatted with ".000Z" and
    // a missing updatedAt becomes the zero time.
    const std::vector<Case> cases = {
        {.name = "only the given filter, no archive mode, no paging",
         .args = {"order", "scheduled", "ls", "--due-date=..2024-05-01T00:00:00Z"},
         .stubs = {Stub{.method = "GET",
                        .path = "/api/order/scheduled",
                        .query = "dueDate=..2024-05-01T00%3A00%3A00Z",
                        .body = R"([{"templateId": 4, "name": "Weekly", "state": "template",)"
                                R"( "startDate": "2024-04-29T06:00:00Z", "progressIds": [1, 2],)"
                                R"( "createdAt": "2024-01-01T00:00:00Z", "automaticCompletion": true}])"}},
         .out = R"([
  {
    "templateId": 4,
    "name": "Weekly",
    "description": "",
    "comments": "",
    "priority": 0,
    "state": "template",
    "startDate": "2024-04-29T06:00:00Z",
    "dueDate": null,
    "assigneeId": null,
    "assigneeUserName": null,
    "canBeTakenOver": false,
    "progressIds": [
      1,
      2
    ],
    "createdAt": "2024-01-01T00:00:00.000Z",
    "createdBy": null,
    "createdByUserName": null,
    "updatedAt": "0001-01-01T00:00:00.000Z",
    "updatedBy": null,
    "updatedByUserName": null,
    "automaticCompletion": true
  }
]
)",
         .requests = {{"GET", "/api/order/scheduled", "dueDate=..2024-05-01T00%3A00%3A00Z"}}},
        {.name = "the shared filters and the language",
         .args = {"order", "scheduled", "list", "--start-date=..x", "--can-be-taken-over", "--custom-order-ids=a",
                  "--classifier-combination=union", "--assignee-id=3", "-l", "en"},
         .stubs = {reply("GET", "/api/order/scheduled", 200, "[]")},
         .out = "[]\n",
         .requests = {{"GET", "/api/order/scheduled",
                       "assigneeId=%5B3%5D&canBeTakenOver=true&classifierCombination=union&"
                       "customOrderIds=%5B%22a%22%5D&lang=en&startDate=..x"}}},
        {.name = "no archive mode on the scheduled listing",
         .args = {"order", "scheduled", "ls", "--archived=only"},
         .err = usageError("unknown flag: --archived"),
         .status = 1},
        {.name = "no arguments",
         .args = {"order", "scheduled", "ls", "x"},
         .err = usageError("unknown command \"x\" for \"zem order scheduled ls\""),
         .status = 1},
    };
    // Interval text is not validated before it is sent: "..x" reaches the server as startDate=..x.
    // Custom order ids are quoted inside the array even when there is just one, so a becomes
    // ["a"].
    for (const auto& c : cases) runCase(c);
}

// Success is reported on the error stream, which leaves standard output empty, and the body of the
// server's reply is not shown. The PUT carries its settings as a JSON body with keys in ascending
// order. --lang is accepted but the expected query stays empty.
TEST(OrderAdd, Instruction) {
    // Position -1 is the "no position" value and drops the key, while 0 is a real position and is
    // sent. Quantity has no such check: -5 goes to the server unchanged. The two entries with
    // order id 0 use the same arguments and differ in configured, which proves that the
    // configuration is read before the id is checked.
    const std::vector<Case> cases = {
        {.name = "defaults: quantity 1 and the latest instruction",
         .args = {"order", "add", "instruction", "--order-id=4", "--instruction-id=9"},
         .stubs = {reply("PUT", "/api/order/4/instruction/9", 200, "{\"ignored\":true}")},
         .err = "Successfully attached instruction to order\n",
         .requests = {{"PUT", "/api/order/4/instruction/9", "", R"({"quantity":1,"useLatestInstruction":true})"}}},
        {.name = "every flag",
         .args = {"order", "add", "instr", "--order-id=4", "--instruction-id=9", "--position=0",
                  "--sub-assignee-id=12", "--quantity=3", "--use-latest-instruction=false", "--lang=de"},
         .stubs = {reply("PUT", "/api/order/4/instruction/9", 204, "")},
         .err = "Successfully attached instruction to order\n",
         .requests = {{"PUT", "/api/order/4/instruction/9", "",
                       R"({"position":0,"quantity":3,"subAssigneeId":12,"useLatestInstruction":false})"}}},
        {.name = "position -1 means none; the quantity is not checked",
         .args = {"order", "add", "instruction", "--order-id=4", "--instruction-id=9", "--position=-1",
                  "--quantity=-5"},
         .stubs = {reply("PUT", "/api/order/4/instruction/9", 200, "")},
         .err = "Successfully attached instruction to order\n",
         .requests = {{"PUT", "/api/order/4/instruction/9", "", R"({"quantity":-5,"useLatestInstruction":true})"}}},
        {.name = "order id 0 after the configuration is read",
         .args = {"order", "add", "instruction", "--order-id=0", "--instruction-id=9"},
         .err = "Order ID not specified\n",
         .status = 1},
        {.name = "the configuration is read first",
         .args = {"order", "add", "instruction", "--order-id=0", "--instruction-id=9"},
         .err = kNotConfigured,
         .status = 1,
         .configured = false},
        {.name = "instruction id 0",
         .args = {"order", "add", "instruction", "--order-id=4", "--instruction-id=0"},
         .err = "Instruction ID not specified\n",
         .status = 1},
        {.name = "the instruction id is required",
         .args = {"order", "add", "instruction", "--order-id=4"},
         .err = usageError("required flag(s) \"instruction-id\" not set"),
         .status = 1},
        {.name = "refused by the server",
         .args = {"order", "add", "instruction", "--order-id=4", "--instruction-id=9"},
         .stubs = {reply("PUT", "/api/order/4/instruction/9", 400, "order not in edit")},
         .err = "Error attaching instruction to order: The server returned the following error: order not in edit\n"
                "Request url: {url}/api/order/4/instruction/9\n",
         .status = 1,
         .requests = {{"PUT", "/api/order/4/instruction/9", "", R"({"quantity":1,"useLatestInstruction":true})"}}},
    };
    // An id flag left out and an id flag given as 0 fail in different places: the first as a usage
    // error from the required-flag check, the second as "not specified" from the command itself.
    for (const auto& c : cases) runCase(c);
}

// The input is checked for being valid JSON but is not rebuilt. Spaces, key order, the inner line
// break and the final newline must reach the server untouched, so parsing and writing it out again
// would break the first case.
TEST(OrderAdd, Variables) {
    // The check asks for valid JSON, not for an object, so [1,2] is sent as well. Empty input is
    // no JSON value and fails with the same message as the cut-off {"a":, and in both cases no
    // request is made.
    const std::vector<Case> cases = {
        {.name = "standard input is sent byte for byte",
         .args = {"order", "add", "variables", "--order-id=4"},
         .stdinFile = "{\"shift\": \"night\",\n \"line\": 4}\n",
         .stubs = {reply("PATCH", "/api/order/4/variables", 200, "")},
         .err = "Successfully attached variables to order\n",
         .requests = {{"PATCH", "/api/order/4/variables", "", "{\"shift\": \"night\",\n \"line\": 4}\n"}}},
        {.name = "any JSON value passes",
         .args = {"order", "add", "var", "--order-id=4"},
         .stdinFile = "[1,2]",
         .stubs = {reply("PATCH", "/api/order/4/variables", 200, "")},
         .err = "Successfully attached variables to order\n",
         .requests = {{"PATCH", "/api/order/4/variables", "", "[1,2]"}}},
        {.name = "input that is not JSON",
         .args = {"order", "add", "variables", "--order-id=4"},
         .stdinFile = "{\"a\":",
         .err = "Input is not in valid JSON encoding\n",
         .status = 1},
        {.name = "no input at all",
         .args = {"order", "add", "variables", "--order-id=4"},
         .err = "Input is not in valid JSON encoding\n",
         .status = 1},
        {.name = "order id 0",
         .args = {"order", "add", "variables", "--order-id=0"},
         .stdinFile = "{}",
         .err = "Order ID not specified\n",
         .status = 1},
        {.name = "refused by the server",
         .args = {"order", "add", "variables", "--order-id=4"},
         .stdinFile = "{}",
         .stubs = {reply("PATCH", "/api/order/4/variables", 403, "denied")},
         .err = "Error attaching variables to order: No permissions for this request. Original error: denied\n"
                "Request url: {url}/api/order/4/variables\n",
         .status = 1,
         .requests = {{"PATCH", "/api/order/4/variables", "", "{}"}}},
    };
    // The case with order id 0 feeds a valid {} so that the input cannot be the reason for the
    // failure; the id alone is being tested.
    for (const auto& c : cases) runCase(c);
}

// Attaching and detaching use the same PATCH route and the same body shape. The verb, add or
// remove, decides which of the two lists gets the ids, and the other is sent as an empty array
// instead of being left out.
TEST(OrderClassifierEntry, AttachAndDetach) {
    // The order id is not part of this route. It travels in the body as assets.order, a list with
    // one element, such as [17].
    const std::string path = "/api/external-classifier-entry/external-classifier-entry-assignments";
    // The old single flag replaces the list rather than joining it: entry id 5 together with ids
    // 3,4 attaches [5], after a deprecation notice on the error stream. Attach rejects an entry id
    // of 0, but detach passes 0 through. The order id is checked in both directions and is called
    // "Asset ID" in the message.
    const std::vector<Case> cases = {
        {.name = "attach a list",
         .args = {"order", "add", "classifier-entry", "--order-id=17", "--classifier-entry-ids=3,4"},
         .stubs = {reply("PATCH", path, 200, "")},
         .err = "Successfully update external classifier entries of order\n",
         .requests = {{"PATCH", path, "", R"({"assets":{"order":[17]},"externalClassifiers":{"attach":[3,4],"detach":[]}})"}}},
        {.name = "the deprecated single entry wins",
         .args = {"order", "add", "class-e", "--order-id=17", "--classifier-entry-id=5", "--classifier-entry-ids=3,4"},
         .stubs = {reply("PATCH", path, 200, "")},
         .err = "Flag --classifier-entry-id has been deprecated, please use --classifier-entry-ids instead\n"
                "Successfully update external classifier entries of order\n",
         .requests = {{"PATCH", path, "", R"({"assets":{"order":[17]},"externalClassifiers":{"attach":[5],"detach":[]}})"}}},
        {.name = "detach sends the ids unchecked",
         .args = {"order", "remove", "classifier-entry", "--order-id=17", "--classifier-entry-ids=0,8"},
         .stubs = {reply("PATCH", path, 200, "")},
         .err = "Successfully update external classifier entries of order\n",
         .requests = {{"PATCH", path, "", R"({"assets":{"order":[17]},"externalClassifiers":{"attach":[],"detach":[0,8]}})"}}},
        {.name = "no entry flag, before the configuration is read",
         .args = {"order", "add", "classifier-entry", "--order-id=17"},
         .err = "Either select classifier-entry-id or classifier-entry-ids flag \n",
         .status = 1,
         .configured = false},
        {.name = "attach ids must be positive",
         .args = {"order", "add", "classifier-entry", "--order-id=17", "--classifier-entry-ids=0"},
         .err = "Classifier entry IDs must be positive\n",
         .status = 1},
        {.name = "the order id must be positive",
         .args = {"order", "remove", "class-e", "--order-id=-1", "--classifier-entry-ids=2"},
         .err = "Asset ID must be positive\n",
         .status = 1},
        {.name = "no positional arguments",
         .args = {"order", "add", "classifier-entry", "5", "--order-id=17", "--classifier-entry-ids=3"},
         .err = usageError("unknown command \"5\" for \"zem order add classifier-entry\""),
         .status = 1},
        {.name = "the order id is required",
         .args = {"order", "remove", "classifier-entry", "--classifier-entry-ids=3"},
         .err = usageError("required flag(s) \"order-id\" not set"),
         .status = 1},
        {.name = "refused by the server",
         .args = {"order", "remove", "classifier-entry", "--order-id=17", "--classifier-entry-ids=3"},
         .stubs = {reply("PATCH", path, 500, "down")},
         .err = "Error occurred while updating the external classifier entries of order: The server returned the "
                "following error: down\nRequest url: {url}" + path + "\n",
         .status = 1,
         .requests = {{"PATCH", path, "", R"({"assets":{"order":[17]},"externalClassifiers":{"attach":[],"detach":[3]}})"}}},
    };
    // In the refused case the adjacent literals are joined before + applies, so path is added to
    // the complete message, followed by the final newline.
    for (const auto& c : cases) runCase(c);
}

// The DELETE carries a JSON array with one object per progress id, and the single --archived flag
// is copied into each object: 7,9 with the default gives archived true for both. Setting it to
// false takes the progress off the order without archiving it.
TEST(OrderRemove, Progress) {
    // One bad id stops the whole command, so 7,-1 removes nothing, not even 7. The sign is checked
    // before the configuration is read. 4294967296 is 2 to the power of 32, one more than 32 bits
    // can hold; it must be refused, since cutting it down to 32 bits would leave 0.
    const std::vector<Case> cases = {
        {.name = "archived by default",
         .args = {"order", "remove", "progress", "--order-id=4", "--progress-ids=7,9"},
         .stubs = {reply("DELETE", "/api/order/4/progress", 200, "")},
         .err = "Successfully remove progress from an order\n",
         .requests = {{"DELETE", "/api/order/4/progress", "",
                       R"([{"progressId":7,"archived":true},{"progressId":9,"archived":true}])"}}},
        {.name = "only taken off the order",
         .args = {"order", "remove", "progress", "--order-id=4", "--progress-ids=7", "--progress-ids=9",
                  "--archived=false"},
         .stubs = {reply("DELETE", "/api/order/4/progress", 204, "")},
         .err = "Successfully remove progress from an order\n",
         .requests = {{"DELETE", "/api/order/4/progress", "",
                       R"([{"progressId":7,"archived":false},{"progressId":9,"archived":false}])"}}},
        {.name = "a progress id below 1, before the configuration is read",
         .args = {"order", "remove", "progress", "--order-id=4", "--progress-ids=7,-1"},
         .err = "Progress IDs must be positive\n",
         .status = 1,
         .configured = false},
        {.name = "a progress id beyond 32 bits",
         .args = {"order", "remove", "progress", "--order-id=4", "--progress-ids=4294967296"},
         .err = "Progress ID out of range: 4294967296\n",
         .status = 1},
        {.name = "the progress ids are required",
         .args = {"order", "remove", "progress", "--order-id=4"},
         .err = usageError("required flag(s) \"progress-ids\" not set"),
         .status = 1},
        {.name = "an explicit order id 0",
         .args = {"order", "remove", "progress", "--order-id=0", "--progress-ids=7"},
         .err = "No order-id specified\n",
         .status = 1},
        {.name = "refused by the server",
         .args = {"order", "remove", "progress", "--order-id=4", "--progress-ids=7"},
         .stubs = {reply("DELETE", "/api/order/4/progress", 404, "no order")},
         .err = "Error occur while removing progress from an order api/order/4/progress: Requested resource not "
                "found. Original error: no order\nRequest url: {url}/api/order/4/progress\n",
         .status = 1,
         .requests = {{"DELETE", "/api/order/4/progress", "", R"([{"progressId":7,"archived":true}])"}}},
    };
    // Repeating --progress-ids adds to the list just as commas do. A given --order-id=0 gets past
    // the required-flag check and is then treated like a missing id.
    for (const auto& c : cases) runCase(c);
}

// The id comes from the flag before the argument, and the success message names the id that was
// used: 18 when the flag says 18 and the argument 17. This matters for a delete, as the message is
// the caller's only confirmation.
TEST(OrderInstructionAssignment, Delete) {
    // Here the configuration is read before the id is looked at, the reverse of "order get". The
    // same bare command appears twice, once unconfigured and once configured, to fix that order.
    // Both 200 and 204 count as success, and a reply body such as "ignored" is not printed.
    const std::vector<Case> cases = {
        {.name = "by argument",
         .args = {"order-instruction-assignment", "delete", "17"},
         .stubs = {reply("DELETE", "/api/order-instruction-assignment/17", 204, "")},
         .err = "Deleted order instruction assignment with id: 17\n",
         .requests = {{"DELETE", "/api/order-instruction-assignment/17"}}},
        {.name = "the flag wins",
         .args = {"order-instruction-assignment", "delete", "--order-instruction-assignment-id=18", "17"},
         .stubs = {reply("DELETE", "/api/order-instruction-assignment/18", 200, "ignored")},
         .err = "Deleted order instruction assignment with id: 18\n",
         .requests = {{"DELETE", "/api/order-instruction-assignment/18"}}},
        {.name = "the configuration is read before the id",
         .args = {"order-instruction-assignment", "delete"},
         .err = kNotConfigured,
         .status = 1,
         .configured = false},
        {.name = "without an id",
         .args = {"order-instruction-assignment", "delete"},
         .err = "No order-instruction-assignment-id specified\n",
         .status = 1},
        {.name = "refused by the server",
         .args = {"order-instruction-assignment", "delete", "17"},
         .stubs = {reply("DELETE", "/api/order-instruction-assignment/17", 400, "order started")},
         .err = "Error deleting order instruction assignment: The server returned the following error: order "
                "started\nRequest url: {url}/api/order-instruction-assignment/17\n",
         .status = 1,
         .requests = {{"DELETE", "/api/order-instruction-assignment/17"}}},
    };
    for (const auto& c : cases) runCase(c);
}

// The texts checked here state defaults and limits that the cases above depend on, so a changed
// default should be changed in both places.
TEST(Order, Help) {
    // The help gives "intersection" as the default combination, yet the listing cases that leave
    // the flag out expect no classifierCombination key. The default is thus documented but not
    // sent, unlike archived=exclude, which is both.
    expectHelp({"order", "ls"},
               {"List orders. Without flags only orders that are not finished are shown, that is orders in the states",
                "zem order ls [flags]", "ls, list",
                "-a, --all Show all orders and cannot be used with the combination of --states flag",
                "--archived string Filters the order by 'archived' property. Allowed values are: (include | exclude | "
                "only) (default \"exclude\")",
                "--classifier-combination string Set on \"union\" or \"intersection\" for applying that combination "
                "operation on the results of the classifier entries (default \"intersection\")",
                "-l, --lang string Language to use; if not set the servers default is used; does not always have an "
                "effect",
                "--custom-order-ids strings Filter list by custom order ids. Usage: --custom-order-ids=ord-1,12,t3"});
    // Two usage lines are expected because "order get" both takes an id itself and has subcommands
    // such as classifier-entry.
    expectHelp({"order", "get"}, {"Retrieve a single order by ID.", "zem order get [order-id] [flags]",
                                  "zem order get [command]", "--order-id int The ID of the order"});
    // The documented default of -1 is the value that leaves position out of the request body.
    expectHelp({"order", "add", "instruction"},
               {"Add an instruction to an order. The order must be in the state \"in-edit\".", "instruction, instr", "--order-id int The ID of the order (required)",
                "--position int On which position should instruction be added, if unspecified use last position "
                "(default -1)",
                "--use-latest-instruction Specify if the latest instruction should be used (default true)"});
    // --archived is a true or false switch on this command, while on "order ls" the flag of the
    // same name takes one of three words.
    expectHelp({"order", "remove", "progress"},
               {"Remove progress from an order.",
                "--archived If you only want to remove the report from the order without archiving it use "
                "--archived=false (default true)"});
    // The interval help is checked on the scheduled listing as well, since it offers the same date
    // filters as "order ls".
    expectHelp({"order", "scheduled", "ls"}, {"half open interval \"..to\" or a range \"from..to\", in ISO 8601.", "ls, list", "--search string Search for order name"});
    // The usage line is split into two literals; the space at the end of the first keeps "delete"
    // apart from the bracketed argument once they are joined.
    expectHelp({"order-instruction-assignment", "delete"},
               {"while the order has not been started.", "zem order-instruction-assignment delete "
                                                       "[order-instruction-assignment-id] [flags]",
                "--order-instruction-assignment-id int The ID of the order instruction assignment"});
}

}  // namespace
}  // namespace zem::e2e
