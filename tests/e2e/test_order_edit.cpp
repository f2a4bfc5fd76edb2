// Creating, updating, copying, publishing, archiving and deleting orders: the sparse bodies,
// the state checks made before anything is changed, and the exact requests.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cases.hpp"
#include "test_order_fixtures.hpp"

namespace zem::e2e {
namespace {

// The read of order `id` that update, copy and publish make first, answered with `state`.
Stub currentOrder(int id, const std::string& state) {
    // The id ends up in both the stubbed path and the reply body, so it has to equal the id the
    // row passes on the command line. For example, `currentOrder(12, "paused")` answers GET
    // /api/order/12 with order 12 in the state paused. The status is fixed at 200, which is why
    // the rows for a failing or undecodable read build their stub with `reply` directly.
    return reply("GET", "/api/order/" + std::to_string(id), 200, orderReply(id, state));
}

// The counterpart of `currentOrder`: it builds the same method and path, but for the list of
// expected requests. The query and body are left at their defaults, so rows that pass `--lang=de`
// expect the language on the later write and not on this read. It stands first in `.requests`,
// because the state has to be known before a write is chosen.
Want readOrder(int id) { return {"GET", "/api/order/" + std::to_string(id)}; }

// The body is built from the flags unless JSON is piped in. Piped input replaces it completely:
// the name argument, the language and even `--priority=99` have no effect, so the range check does
// not apply on that path. Without piped input the name flag beats the argument, and a missing name
// or a priority such as 11 or -2 ends the command before a request is sent, which is why those
// rows list neither stubs nor requests.
TEST(OrderCreate, BodyFromFlagsOrStdin) {
    const std::vector<Case> cases = {
        {.name = "name from the argument; automatic completion always sent",
         .args = {"order", "create", "Line 4 check"},
         .stubs = {reply("POST", "/api/order", 201, kOrderReply)},
         .out = kOrderPrinted,
         .requests = {{"POST", "/api/order", "", R"({"automaticCompletion":true,"name":"Line 4 check"})"}}},
        {.name = "the name flag wins over the argument",
         .args = {"order", "new", "--name=A", "B"},
         .stubs = {reply("POST", "/api/order", 200, orderReply(3))},
         .out = orderPrinted(3),
         .requests = {{"POST", "/api/order", "", R"({"automaticCompletion":true,"name":"A"})"}}},
        {.name = "every flag: keys ascending, HTML escaped, false values given on the command line",
         .args = {"order", "create", "-n", "N", "-d", "a & <b>", "-c", "C", "-p", "10", "--start-date=2024-01-08T06:00:00Z",
                  "--due-date=2024-01-09T06:00:00Z", "--assignee-id=3", "--can-be-taken-over=false",
                  "--custom-order-id=X7", "--automatic-completion=false", "--lang=de"},
         .stubs = {reply("POST", "/api/order", 200, orderReply(3))},
         .out = orderPrinted(3),
         .requests = {{"POST", "/api/order", "lang=de",
                       R"({"assigneeId":3,"automaticCompletion":false,"canBeTakenOver":false,"comments":"C",)"
                       R"("customOrderId":"X7","description":"a \u0026 \u003cb\u003e",)"
                       R"("dueDate":"2024-01-09T06:00:00Z","name":"N","priority":10,"startDate":"2024-01-08T06:00:00Z"})"}}},
        {.name = "an empty custom order id sends null; priority 0 is none",
         .args = {"order", "create", "N", "--custom-order-id=", "--priority=0", "--can-be-taken-over"},
         .stubs = {reply("POST", "/api/order", 200, orderReply(3))},
         .out = orderPrinted(3),
         .requests = {{"POST", "/api/order", "",
                       R"({"automaticCompletion":true,"canBeTakenOver":true,"customOrderId":null,"name":"N"})"}}},
        {.name = "piped JSON is the body byte for byte, without the language",
         .args = {"order", "create", "ignored", "--lang=de", "--priority=99"},
         .stdinFile = "{\"name\": \"From file\"}\n",
         .stubs = {reply("POST", "/api/order", 200, orderReply(3))},
         .out = orderPrinted(3),
         .requests = {{"POST", "/api/order", "", "{\"name\": \"From file\"}\n"}}},
        {.name = "no name after the configuration is read",
         .args = {"order", "create"},
         .err = "No name of order specified\n",
         .status = 1},
        {.name = "unconfigured",
         .args = {"order", "create"},
         .err = kNotConfigured,
         .status = 1,
         .configured = false},
        {.name = "priority above 10",
         .args = {"order", "create", "N", "--priority=11"},
         .err = "Priority must be between 1 and 10\n",
         .status = 1},
        {.name = "negative priority",
         .args = {"order", "create", "N", "-p", "-2"},
         .err = "Priority must be between 1 and 10\n",
         .status = 1},
        {.name = "refused by the server",
         .args = {"order", "create", "N"},
         .stubs = {reply("POST", "/api/order", 409, "duplicate custom order id")},
         .err = "Error creating order: The server returned the following error: duplicate custom order id\n"
                "Request url: {url}/api/order\n",
         .status = 1,
         .requests = {{"POST", "/api/order", "", R"({"automaticCompletion":true,"name":"N"})"}}},
        {.name = "an answer that does not decode",
         .args = {"order", "create", "N"},
         .stubs = {reply("POST", "/api/order", 200, "{\"id\":")},
         .err = "Error parsing response from server: <*>\nOriginal response: {\"id\":\n",
         .status = 1,
         .requests = {{"POST", "/api/order", "", R"({"automaticCompletion":true,"name":"N"})"}}},
    };
    // The whole table is one gtest test, so a filter can pick the table but not a single row. A
    // fatal gtest assertion leaves only the function it stands in, so one raised inside `runCase`
    // would not keep the later rows from running.
    for (const auto& c : cases) runCase(c);
}

// Unlike create, update adds nothing on its own: a key appears only when its flag asks for it. For
// booleans the question is whether the flag was given, not whether its value differs from the
// default, so `--automatic-completion` sends true and leaving it out sends nothing. If the default
// were sent here as create does, renaming an order that is completed manually would also change
// how it completes.
TEST(OrderUpdate, SparseBody) {
    // Empty values are handled in two ways. An empty description or comment and an assignee id of
    // 0 are dropped, so these flags cannot clear a stored value, whereas an empty custom order id
    // is sent as null to reset it. With no flags at all the request still goes out, with `{}` as
    // its body. No row names `--state`, so each successful update is a single PATCH without a read
    // before it. A missing configuration is reported ahead of a missing id; archive does it the
    // other way round.
    const std::vector<Case> cases = {
        // An update that names no flag must not switch the order to automatic completion.
        {.name = "no flags send an empty object",
         .args = {"order", "update", "12"},
         .stubs = {reply("PATCH", "/api/order/12", 200, kOrderReply)},
         .out = kOrderPrinted,
         .requests = {{"PATCH", "/api/order/12", "", "{}"}}},
        {.name = "the name alone leaves automatic completion as stored",
         .args = {"order", "update", "--order-id=12", "--name=N", "-l", "de"},
         .stubs = {reply("PATCH", "/api/order/12", 200, orderReply(12))},
         .out = orderPrinted(12),
         .requests = {{"PATCH", "/api/order/12", "lang=de", R"({"name":"N"})"}}},
        {.name = "manual completion when given",
         .args = {"order", "update", "12", "--automatic-completion=false"},
         .stubs = {reply("PATCH", "/api/order/12", 200, orderReply(12))},
         .out = orderPrinted(12),
         .requests = {{"PATCH", "/api/order/12", "", R"({"automaticCompletion":false})"}}},
        {.name = "automatic completion when given as the default",
         .args = {"order", "update", "12", "--automatic-completion"},
         .stubs = {reply("PATCH", "/api/order/12", 200, orderReply(12))},
         .out = orderPrinted(12),
         .requests = {{"PATCH", "/api/order/12", "", R"({"automaticCompletion":true})"}}},
        {.name = "an empty custom order id resets it",
         .args = {"order", "update", "12", "--custom-order-id="},
         .stubs = {reply("PATCH", "/api/order/12", 200, orderReply(12))},
         .out = orderPrinted(12),
         .requests = {{"PATCH", "/api/order/12", "", R"({"customOrderId":null})"}}},
        {.name = "a custom order id, empty texts left out",
         .args = {"order", "update", "12", "--custom-order-id=X7", "--description=", "--comments", "",
                  "--can-be-taken-over=false", "--assignee-id=0"},
         .stubs = {reply("PATCH", "/api/order/12", 200, orderReply(12))},
         .out = orderPrinted(12),
         .requests = {{"PATCH", "/api/order/12", "", R"({"canBeTakenOver":false,"customOrderId":"X7"})"}}},
        {.name = "standard input is never read",
         .args = {"order", "update", "12", "--priority=2"},
         .stdinFile = R"({"name":"from stdin"})",
         .stubs = {reply("PATCH", "/api/order/12", 200, orderReply(12))},
         .out = orderPrinted(12),
         .requests = {{"PATCH", "/api/order/12", "", R"({"priority":2})"}}},
        {.name = "priority out of range",
         .args = {"order", "update", "12", "--priority=11"},
         .err = "Priority must be between 1 and 10\n",
         .status = 1},
        {.name = "the configuration is read before the id",
         .args = {"order", "update"},
         .err = kNotConfigured,
         .status = 1,
         .configured = false},
        {.name = "without an id",
         .args = {"order", "update"},
         .err = "No order-id specified\n",
         .status = 1},
        {.name = "refused by the server",
         .args = {"order", "update", "12", "--name=N"},
         .stubs = {reply("PATCH", "/api/order/12", 401, "")},
         .err = "Error updating order: Not authenticated. Maybe token expired or got revoked?\n"
                "Request url: {url}/api/order/12\n",
         .status = 1,
         .requests = {{"PATCH", "/api/order/12", "", R"({"name":"N"})"}}},
    };
    for (const auto& c : cases) runCase(c);
}

// Giving `--state` turns update into two requests: a GET for the current state, then the PATCH if
// the change is allowed. From not-started, in-progress is accepted and in-edit is refused; from
// done, in-progress is refused. Asking for the state the order already has passes and is still
// patched. A refusal drops the whole update, so `--name=N` beside a forbidden state is not sent
// either, and the read is then the only expected request.
TEST(OrderUpdate, StateTransitionChecked) {
    // An unknown state such as `50%d` is also refused only after the read, since the message has
    // to name the current state. That row expects the text back unchanged, so the value must not
    // be used as a format string. The body `{"state":7}` is valid JSON with a number where the
    // state's text belongs; it has to fail as a decoding error and not reach the transition check.
    // After either kind of failed read, no PATCH may follow.
    const std::vector<Case> cases = {
        {.name = "allowed change",
         .args = {"order", "update", "12", "--state=in-progress"},
         .stubs = {currentOrder(12, "not-started"), reply("PATCH", "/api/order/12", 200, orderReply(12, "in-progress"))},
         .out = orderPrinted(12, "in-progress"),
         .requests = {readOrder(12), {"PATCH", "/api/order/12", "", R"({"state":"in-progress"})"}}},
        {.name = "the same state is sent without a check",
         .args = {"order", "update", "12", "--state=in-progress", "--lang=de"},
         .stubs = {currentOrder(12, "in-progress"), reply("PATCH", "/api/order/12", 200, orderReply(12, "in-progress"))},
         .out = orderPrinted(12, "in-progress"),
         .requests = {readOrder(12), {"PATCH", "/api/order/12", "lang=de", R"({"state":"in-progress"})"}}},
        {.name = "a finished order allows no change; nothing is patched",
         .args = {"order", "update", "12", "--state=in-progress", "--name=N"},
         .stubs = {currentOrder(12, "done")},
         .err = "<in-progress> is not a valid state to transfer to from <done>\n",
         .status = 1,
         .requests = {readOrder(12)}},
        {.name = "no way back to in-edit",
         .args = {"order", "update", "12", "--state=in-edit"},
         .stubs = {currentOrder(12, "not-started")},
         .err = "<in-edit> is not a valid state to transfer to from <not-started>\n",
         .status = 1,
         .requests = {readOrder(12)}},
        {.name = "a per cent sign is printed literally",
         .args = {"order", "update", "12", "--state=50%d"},
         .stubs = {currentOrder(12, "paused")},
         .err = "<50%d> is not a valid state to transfer to from <paused>\n",
         .status = 1,
         .requests = {readOrder(12)}},
        {.name = "the read fails",
         .args = {"order", "update", "12", "--state=done"},
         .stubs = {reply("GET", "/api/order/12", 404, "gone")},
         .err = "Error receiving order: Requested resource not found. Original error: gone\n"
                "Request url: {url}/api/order/12\n",
         .status = 1,
         .requests = {readOrder(12)}},
        {.name = "the read does not decode",
         .args = {"order", "update", "12", "--state=done"},
         .stubs = {reply("GET", "/api/order/12", 200, R"({"state":7})")},
         .err = "Error parsing response from server: <*>\nOriginal response: {\"state\":7}\n",
         .status = 1,
         .requests = {readOrder(12)}},
    };
    for (const auto& c : cases) runCase(c);
}

// The read serves to turn away templates; other states may be copied, even done. The start date is
// demanded while the flags are parsed, so leaving it out is a usage error with no request at all,
// not even the read. The copy is a new order: the rows copy order 5, and the order printed is the
// one in the POST answer, such as 6.
TEST(OrderCopy, ReadsTheOrderFirst) {
    // Dates travel as plain text: `S` and `E` reach the body unchanged, so the command does not
    // check their format. The state is sent in every copy request, as not-started when the flag is
    // missing and as an empty string when it is given empty, while a false `useLatestInstruction`
    // is left out. The deprecation notice depends on the flag being used, not on its value, so it
    // also appears for `=false`. It goes to the error output while the copied order is still
    // printed on standard output.
    const std::vector<Case> cases = {
        {.name = "start date and the default state",
         .args = {"order", "copy", "--order-id=5", "--start-date=2024-01-08T06:00:00+01:00"},
         .stubs = {currentOrder(5, "done"), reply("POST", "/api/order/5/copy", 201, kOrderReply)},
         .out = kOrderPrinted,
         .requests = {readOrder(5),
                      {"POST", "/api/order/5/copy", "",
                       R"({"startDate":"2024-01-08T06:00:00+01:00","state":"not-started"})"}}},
        {.name = "every flag, by argument, with the deprecated flag",
         .args = {"order", "copy", "5", "--start-date=S", "--end-date=E", "--state=in-edit", "--use-latest-instruction",
                  "--lang=de"},
         .stubs = {currentOrder(5, "in-edit"), reply("POST", "/api/order/5/copy", 200, orderReply(6))},
         .out = orderPrinted(6),
         .err = "Flag --use-latest-instruction has been deprecated, This flag will be removed in the next version. "
                "You can setup the use latest flag for each instruction individually.\n",
         .requests = {readOrder(5),
                      {"POST", "/api/order/5/copy", "lang=de",
                       R"({"endDate":"E","startDate":"S","state":"in-edit","useLatestInstruction":true})"}}},
        {.name = "an empty state is still sent; false latest instruction is not",
         .args = {"order", "copy", "5", "--start-date=S", "--state=", "--use-latest-instruction=false"},
         .stubs = {currentOrder(5, "in-edit"), reply("POST", "/api/order/5/copy", 200, orderReply(6))},
         .out = orderPrinted(6),
         .err = "Flag --use-latest-instruction has been deprecated, This flag will be removed in the next version. "
                "You can setup the use latest flag for each instruction individually.\n",
         .requests = {readOrder(5), {"POST", "/api/order/5/copy", "", R"({"startDate":"S","state":""})"}}},
        {.name = "the start date is required",
         .args = {"order", "copy", "--order-id=5"},
         .err = usageError("required flag(s) \"start-date\" not set"),
         .status = 1},
        {.name = "a template order is not copied",
         .args = {"order", "copy", "5", "--start-date=S"},
         .stubs = {currentOrder(5, "template")},
         .err = "Order must not be in \"template\" state\n",
         .status = 1,
         .requests = {readOrder(5)}},
        {.name = "refused by the server",
         .args = {"order", "copy", "5", "--start-date=S"},
         .stubs = {currentOrder(5, "in-edit"), reply("POST", "/api/order/5/copy", 400, "bad date")},
         .err = "Error copying order: The server returned the following error: bad date\n"
                "Request url: {url}/api/order/5/copy\n",
         .status = 1,
         .requests = {readOrder(5), {"POST", "/api/order/5/copy", "", R"({"startDate":"S","state":"not-started"})"}}},
    };
    for (const auto& c : cases) runCase(c);
}

// The state that was read decides what publishing means. An order in edit is changed in place, so
// order 12 goes in and order 12 is printed. A template stays as it is and is copied through the
// same path as the copy command, so template 12 leads to the new order 30. Whether a start date is
// needed depends on this state, so its absence can only be reported after the read, unlike in
// copy, where the flag parser insists on it.
TEST(OrderPublish, ByState) {
    // The first row passes a language and a start date on purpose: the empty query and the body
    // holding only the state show that neither gets through for an order in edit. A failed read
    // gives the same "Error receiving order" text as in update, while a refused PATCH speaks of
    // publishing although the request looks like a plain state update. Changing the wording or the
    // read in one command therefore means checking the rows of both tables.
    const std::vector<Case> cases = {
        {.name = "an order in edit is patched; no language is sent",
         .args = {"order", "publish", "12", "--lang=de", "--start-date=unused"},
         .stubs = {currentOrder(12, "in-edit"), reply("PATCH", "/api/order/12", 200, orderReply(12, "not-started"))},
         .out = orderPrinted(12, "not-started"),
         .requests = {readOrder(12), {"PATCH", "/api/order/12", "", R"({"state":"not-started"})"}}},
        {.name = "a template makes the dated order",
         .args = {"order", "publish", "--order-id=12", "--start-date=2024-03-04T08:00:00+01:00"},
         .stubs = {currentOrder(12, "template"), reply("POST", "/api/order/12/copy", 201, orderReply(30, "not-started"))},
         .out = orderPrinted(30, "not-started"),
         .requests = {readOrder(12),
                      {"POST", "/api/order/12/copy", "",
                       R"({"startDate":"2024-03-04T08:00:00+01:00","state":"not-started"})"}}},
        {.name = "a template without a start date",
         .args = {"order", "publish", "12"},
         .stubs = {currentOrder(12, "template")},
         .err = "For a template order you have to specify a start date\n",
         .status = 1,
         .requests = {readOrder(12)}},
        {.name = "any other state",
         .args = {"order", "publish", "12"},
         .stubs = {currentOrder(12, "paused")},
         .err = "The order is in the state \"paused\", but has to be in the state \"in-edit\" or \"template\"\n",
         .status = 1,
         .requests = {readOrder(12)}},
        {.name = "the read fails",
         .args = {"order", "publish", "12"},
         .stubs = {reply("GET", "/api/order/12", 500, "db down")},
         .err = "Error receiving order: The server returned the following error: db down\n"
                "Request url: {url}/api/order/12\n",
         .status = 1,
         .requests = {readOrder(12)}},
        {.name = "refused by the server",
         .args = {"order", "publish", "12"},
         .stubs = {currentOrder(12, "in-edit"), reply("PATCH", "/api/order/12", 400, "no instructions")},
         .err = "Error publishing order: The server returned the following error: no instructions\n"
                "Request url: {url}/api/order/12\n",
         .status = 1,
         .requests = {readOrder(12), {"PATCH", "/api/order/12", "", R"({"state":"not-started"})"}}},
        {.name = "without an id",
         .args = {"order", "publish"},
         .err = "No order-id specified\n",
         .status = 1},
    };
    for (const auto& c : cases) runCase(c);
}

// These commands write straight away, with no read and no check of the state; any objection comes
// from the server, as in the 403 row. Archive and unarchive are the same PATCH with `archived`
// true or false and print the order from the answer. Delete sends no body and prints nothing when
// it succeeds. The id is checked locally, so a missing one or a word such as `twelve` ends the
// command without a request.
TEST(OrderArchiveDelete, OneOrder) {
    // For delete the status alone decides: 204 with no body and 200 with `not json` both succeed,
    // so the answer must not be decoded. On a refusal the body does matter, because it is quoted
    // in the message. The status picks the wording: 403 and 404 have their own sentence followed
    // by "Original error", while 500 gives the general server error. The path is printed without
    // its leading slash in the first line of the error and with it in the request url, and the
    // rows fix both spellings.
    const std::vector<Case> cases = {
        {.name = "archive by argument",
         .args = {"order", "archive", "12"},
         .stubs = {reply("PATCH", "/api/order/12", 200, kOrderReply)},
         .out = kOrderPrinted,
         .requests = {{"PATCH", "/api/order/12", "", R"({"archived":true})"}}},
        {.name = "archive by flag; the language is ignored",
         .args = {"order", "archive", "--order-id=12", "--lang=de"},
         .stubs = {reply("PATCH", "/api/order/12", 200, orderReply(12))},
         .out = orderPrinted(12),
         .requests = {{"PATCH", "/api/order/12", "", R"({"archived":true})"}}},
        {.name = "unarchive",
         .args = {"order", "unarchive", "12"},
         .stubs = {reply("PATCH", "/api/order/12", 200, orderReply(12))},
         .out = orderPrinted(12),
         .requests = {{"PATCH", "/api/order/12", "", R"({"archived":false})"}}},
        {.name = "archive without an id, even unconfigured",
         .args = {"order", "archive"},
         .err = "No order-id specified\n",
         .status = 1,
         .configured = false},
        {.name = "archive refused",
         .args = {"order", "archive", "12"},
         .stubs = {reply("PATCH", "/api/order/12", 500, "x")},
         .err = "Error while Archiving api/order/12: The server returned the following error: x\n"
                "Request url: {url}/api/order/12\n",
         .status = 1,
         .requests = {{"PATCH", "/api/order/12", "", R"({"archived":true})"}}},
        {.name = "unarchive refused",
         .args = {"order", "unarchive", "12"},
         .stubs = {reply("PATCH", "/api/order/12", 404, "y")},
         .err = "Error while un-archiving api/order/12: Requested resource not found. Original error: y\n"
                "Request url: {url}/api/order/12\n",
         .status = 1,
         .requests = {{"PATCH", "/api/order/12", "", R"({"archived":false})"}}},
        {.name = "delete prints nothing",
         .args = {"order", "delete", "12"},
         .stubs = {reply("DELETE", "/api/order/12", 204, "")},
         .requests = {{"DELETE", "/api/order/12"}}},
        {.name = "rm is delete; the answer is not read",
         .args = {"order", "rm", "--order-id=12"},
         .stubs = {reply("DELETE", "/api/order/12", 200, "not json")},
         .requests = {{"DELETE", "/api/order/12"}}},
        {.name = "del is delete; refused",
         .args = {"order", "del", "12"},
         .stubs = {reply("DELETE", "/api/order/12", 403, "started")},
         .err = "Error running DELETE api/order/12: No permissions for this request. Original error: started\n"
                "Request url: {url}/api/order/12\n",
         .status = 1,
         .requests = {{"DELETE", "/api/order/12"}}},
        {.name = "delete with an id that is no number",
         .args = {"order", "delete", "twelve"},
         .err = "Cannot parse order-id\n",
         .status = 1},
    };
    for (const auto& c : cases) runCase(c);
}

// The strings are pieces of the help text, not whole pages. Neighbouring literals with no comma
// between them join into one piece, so a comma added at a line break would split one expectation
// into two weaker ones.
TEST(OrderEdit, Help) {
    // Two of these pieces describe behaviour that the create rows also fix: the range 1 to 10 for
    // the priority, and the default of true that is sent when `--automatic-completion` is not
    // given. Change the help and those rows together.
    expectHelp({"order", "create"},
               {"zem order create [flags]", "create, new", "-n, --name string Name of the order",
                "-p, --priority int The priority of the order, must be a number between 1 and 10",
                "--automatic-completion Set true for completing an order automatically or false to require manual "
                "completion (default true)",
                "--custom-order-id string A custom order id for this order - it must be unique within all custom "
                "order ids"});
    // None of the transition rows starts from the state problem, so in these tests its allowed
    // targets are fixed only by this help sentence. A change to the transition rules may need a
    // matching change to the text here.
    expectHelp({"order", "update"},
               {"zem order update [order-id] [flags]", "--state string The future state of the order.",
                "Orders in state <problem> can be changed to <in-progress>, <paused>, <done> and <cancelled>.",
                "the permission UPDATE_EXISTING_CUSTOM_ORDER_ID."});
    // The default shown here is the one the first copy row relies on: it gives no `--state` and
    // expects not-started in the body.
    expectHelp({"order", "copy"},
               {"--state string The state of the copied order. Possible values: \"in-edit\", \"not-started\" (default "
                "\"not-started\")"});
    // All three names listed here are also run against a stubbed server in the delete rows above,
    // so removing an alias breaks both tests.
    expectHelp({"order", "delete"}, {"zem order delete [order-id] [flags]", "delete, del, rm"});
}

}  // namespace
}  // namespace zem::e2e
