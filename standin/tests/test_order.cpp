// Scenarios of the order, order-instruction-assignment and task commands against the stand-in.

#include <gtest/gtest.h>

#include "driver.hpp"

namespace standin::scenario {
namespace {

// Takes orders from creation to publishing and on to running, and covers scheduled orders, copies,
// deletion, assignments and tasks. An order is filled while it is in-edit, and publishing moves it
// to not-started, so instructions have to be added before that. Refused steps are tried in between
// the valid ones to show which state or data the server insists on. Every test starts its own
// server and logs in, and the literal ids depend on its starting data and on the order of the
// calls.
bool contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

TEST(OrderScenario, CreateAddInstructionPublishAndMoveOn) {
    StandIn server;
    Workspace ws;
    ws.login(server);

    Result created = ws.zem({"order", "create", "Pump P-300 check", "--priority=4",
                             "--start-date=2027-01-04T06:00:00Z", "--custom-order-id=MNT-300"});
    ASSERT_EQ(created.status, 0) << created.err;
    Json order = created.json();
    EXPECT_EQ(order.get("id").asInt(), 8);
    EXPECT_EQ(order.get("state").asString(), "in-edit");
    EXPECT_EQ(order.get("customOrderId").asString(), "MNT-300");

    // Publishing is tried too early on purpose: order 8 exists but has no instruction yet, and it
    // must stay in-edit for the next steps.
    Result empty = ws.zem({"order", "publish", "8"});
    EXPECT_EQ(empty.status, 1);
    EXPECT_TRUE(contains(empty.err, "Error publishing order: ")) << empty.err;
    EXPECT_TRUE(contains(empty.err, "An order needs at least one instruction")) << empty.err;

    // Instruction 5 is still a draft, and an order takes only instructions with an active version.
    Result draft = ws.zem({"order", "add", "instruction", "--order-id=8", "--instruction-id=5"});
    EXPECT_EQ(draft.status, 1);
    EXPECT_TRUE(contains(draft.err, "has no published (active) version")) << draft.err;

    Result added = ws.zem({"order", "add", "instruction", "--order-id=8", "--instruction-id=2", "--quantity=2"});
    ASSERT_EQ(added.status, 0) << added.err;
    // Success is reported on stderr and stdout stays empty, so a script that reads stdout for JSON
    // gets nothing here.
    EXPECT_EQ(added.out, "");
    EXPECT_EQ(added.err, "Successfully attached instruction to order\n");

    Result published = ws.zem({"order", "publish", "8"});
    ASSERT_EQ(published.status, 0) << published.err;
    order = published.json();
    EXPECT_EQ(order.get("state").asString(), "not-started");
    // The single assignment proves that the refused draft left no trace; its quantity of 2 comes
    // from the add call.
    ASSERT_EQ(order.get("orderInstructionAssignments").items().size(), 1u);
    EXPECT_EQ(order.get("orderInstructionAssignments").items()[0].get("quantity").asInt(), 2);

    // Instruction 4 comes too late: after publishing, the order is no longer in-edit. The state
    // name arrives with escaped quotes, hence the backslashes in the expected text.
    Result late = ws.zem({"order", "add", "instruction", "--order-id=8", "--instruction-id=4"});
    EXPECT_EQ(late.status, 1);
    EXPECT_TRUE(contains(late.err, "needs an order in the state \\\"in-edit\\\"")) << late.err;

    Result started = ws.zem({"order", "update", "8", "--state=in-progress", "--comments=Started early"});
    ASSERT_EQ(started.status, 0) << started.err;
    EXPECT_EQ(started.json().get("comments").asString(), "Started early");
    // Order 3 is in progress from the start, and 8 has just joined it.
    EXPECT_EQ(ids(ws.zem({"order", "ls", "--states=in-progress"}).json()), (std::vector<std::int64_t>{3, 8}));
    // The ids are given as one comma-separated value; QA-3 is the custom id of order 3.
    EXPECT_EQ(ids(ws.zem({"order", "ls", "--custom-order-ids=MNT-300,QA-3"}).json()), (std::vector<std::int64_t>{3, 8}));

    // States move forward only in this case: a running order cannot return to not-started. The
    // message gives the wanted state first and the current one second.
    Result back = ws.zem({"order", "update", "8", "--state=not-started"});
    EXPECT_EQ(back.status, 1);
    EXPECT_EQ(back.err, "<not-started> is not a valid state to transfer to from <in-progress>\n");

    // The custom id is checked on update too, and the message names order 8 as the one using it.
    Result duplicateId = ws.zem({"order", "update", "4", "--custom-order-id=MNT-300"});
    EXPECT_EQ(duplicateId.status, 1);
    EXPECT_TRUE(contains(duplicateId.err, "is used by order 8")) << duplicateId.err;
}

TEST(OrderScenario, ScheduledOrderListedAndPublishedForOneDate) {
    StandIn server;
    Workspace ws;
    ws.login(server);

    // A range is written as start..end. The series runs weekly, so January 2027 gives the 4th,
    // 11th, 18th and 25th; the next date, 1 February, falls outside.
    Result scheduled = ws.zem({"order", "scheduled", "ls", "--start-date=2027-01-01T00:00:00Z..2027-01-31T23:59:59Z"});
    ASSERT_EQ(scheduled.status, 0) << scheduled.err;
    std::vector<std::string> starts;
    // The parsed document gets a name so that it lives through the loop; a temporary in the loop
    // header could be gone before the body runs.
    Json dates = scheduled.json();
    for (const auto& item : dates.items()) starts.push_back(item.get("startDate").asString());
    EXPECT_EQ(starts, (std::vector<std::string>{"2027-01-04T06:00:00Z", "2027-01-11T06:00:00Z", "2027-01-18T06:00:00Z",
                                                "2027-01-25T06:00:00Z"}));

    // A series needs limits, so listing scheduled orders without a start or due range is an error
    // and not an endless or empty list.
    Result noRange = ws.zem({"order", "scheduled", "ls"});
    EXPECT_EQ(noRange.status, 1);
    EXPECT_TRUE(contains(noRange.err, "Scheduled orders need a startDate or dueDate time range")) << noRange.err;
    Result badRange = ws.zem({"order", "ls", "--due-date=yesterday"});
    EXPECT_EQ(badRange.status, 1);
    EXPECT_TRUE(contains(badRange.err, "Invalid time range for dueDate")) << badRange.err;

    // 07:00 at +01:00 is 06:00 in UTC, which matches the date of 11 January in the list above.
    Result published = ws.zem({"order", "publish", "1", "--start-date=2027-01-11T07:00:00+01:00"});
    ASSERT_EQ(published.status, 0) << published.err;
    Json order = published.json();
    // Publishing one date creates a separate order that points back to order 1 as its template. It
    // is due at 14:00 UTC, eight hours after its start.
    EXPECT_EQ(order.get("templateId").asInt(), 1);
    EXPECT_EQ(order.get("state").asString(), "not-started");
    EXPECT_EQ(order.get("dueDate").asString(), "2027-01-11T14:00:00Z");

    // 12 January is a day on which the series has no date, so nothing can be published for it.
    Result wrongDay = ws.zem({"order", "publish", "1", "--start-date=2027-01-12T06:00:00Z"});
    EXPECT_EQ(wrongDay.status, 1);
    EXPECT_TRUE(contains(wrongDay.err, "has no date at 2027-01-12T06:00:00Z")) << wrongDay.err;
    // This is the same moment as the first publish, now written in UTC. The refusal shows that the
    // instants are compared and not their spelling.
    Result twice = ws.zem({"order", "publish", "1", "--start-date=2027-01-11T06:00:00Z"});
    EXPECT_EQ(twice.status, 1);
    EXPECT_TRUE(contains(twice.err, "was already published")) << twice.err;
}

TEST(OrderScenario, ArchiveCopyVariablesProgressesAndAssignments) {
    StandIn server;
    Workspace ws;
    ws.login(server);

    EXPECT_EQ(ws.zem({"order", "archive", "7"}).json().get("archived").asBool(), true);
    // Archived orders are missing from the plain list. Order 6 was archived from the start, so
    // together with 7 it makes up the archived list below.
    EXPECT_EQ(ids(ws.zem({"order", "ls"}).json()), (std::vector<std::int64_t>{3, 4, 5}));
    EXPECT_EQ(ids(ws.zem({"order", "ls", "--all", "--archived=only"}).json()), (std::vector<std::int64_t>{6, 7}));
    EXPECT_EQ(ws.zem({"order", "unarchive", "7"}).json().get("archived").asBool(), false);

    Result copy = ws.zem({"order", "copy", "--order-id=2", "--start-date=2027-02-01T06:00:00Z", "--state=in-edit"});
    ASSERT_EQ(copy.status, 0) << copy.err;
    EXPECT_EQ(copy.json().get("state").asString(), "in-edit");
    // The copy takes over the instruction assignment but none of the progresses, so it starts
    // without recorded work.
    EXPECT_EQ(copy.json().get("orderInstructionAssignments").items().size(), 1u);
    EXPECT_EQ(copy.json().get("progressIds").items().size(), 0u);

    // Order 2 has a progress, which blocks the deletion. Once progress 1 is removed, the same
    // command works, and a later get fails.
    Result withProgress = ws.zem({"order", "delete", "2"});
    EXPECT_EQ(withProgress.status, 1);
    EXPECT_TRUE(contains(withProgress.err, "Orders with progresses cannot be deleted")) << withProgress.err;
    EXPECT_EQ(ws.zem({"order", "remove", "progress", "--order-id=2", "--progress-ids=1", "--archived=false"}).status, 0);
    EXPECT_EQ(ws.zem({"order", "delete", "2"}).status, 0);
    EXPECT_EQ(ws.zem({"order", "get", "2"}).status, 1);

    std::string variables = R"({"line": "3", "shift": "early"})";
    // The JSON is handed over through the second parameter of zem, apart from the command line
    // arguments.
    EXPECT_EQ(ws.zem({"order", "add", "variables", "--order-id=4"}, &variables).status, 0);
    // A list is valid JSON, so the refusal is about the kind of value and not about broken syntax.
    std::string list = "[1, 2]";
    Result notObject = ws.zem({"order", "add", "variables", "--order-id=4"}, &list);
    EXPECT_EQ(notObject.status, 1);
    EXPECT_TRUE(contains(notObject.err, "Order variables must be a JSON object")) << notObject.err;

    // An assignment can be deleted only while its order has not started, which holds for 4 but not
    // for 3.
    Result running = ws.zem({"order-instruction-assignment", "delete", "3"});
    EXPECT_EQ(running.status, 1);
    EXPECT_TRUE(contains(running.err, "have not started")) << running.err;
    Result removed = ws.zem({"order-instruction-assignment", "delete", "4"});
    EXPECT_EQ(removed.status, 0) << removed.err;
    EXPECT_EQ(removed.err, "Deleted order instruction assignment with id: 4\n");
    // Reading order 4 again confirms that its only assignment is gone, beyond the message that
    // says so.
    EXPECT_EQ(ws.zem({"order", "get", "4"}).json().get("orderInstructionAssignments").items().size(), 0u);

    EXPECT_EQ(ws.zem({"order", "add", "classifier-entry", "--order-id=4", "--classifier-entry-ids=2"}).status, 0);
    EXPECT_EQ(ids(ws.zem({"order", "get", "classifier-entry", "4"}).json()), (std::vector<std::int64_t>{2}));
    // Order 3 is already running, so the change that order 4 has just accepted is refused here.
    Result started = ws.zem({"order", "add", "classifier-entry", "--order-id=3", "--classifier-entry-ids=1"});
    EXPECT_EQ(started.status, 1);
    EXPECT_TRUE(contains(started.err, "Error occurred while updating the external classifier entries of order")) << started.err;
}

TEST(TaskScenario, ListFilterAndEntries) {
    StandIn server;
    Workspace ws;
    ws.login(server);

    EXPECT_EQ(ids(ws.zem({"task", "ls"}).json()), (std::vector<std::int64_t>{1, 2}));
    EXPECT_EQ(ids(ws.zem({"task", "ls", "--states=in-progress"}).json()), (std::vector<std::int64_t>{2}));
    // A range may leave out its start: this one takes whatever is due up to the end of 2026, which
    // leaves task 1.
    EXPECT_EQ(ids(ws.zem({"task", "ls", "--due-date=..2026-12-31T00:00:00Z"}).json()), (std::vector<std::int64_t>{1}));
    EXPECT_EQ(ws.zem({"task", "get", "1"}).json().get("title").asString(), "Order a new seal");
    Json entries = ws.zem({"task", "get", "classifier-entry", "2"}).json();
    // The ids are asserted first, so the name check below has an entry to read.
    ASSERT_EQ(ids(entries), (std::vector<std::int64_t>{2}));
    EXPECT_EQ(entries.items()[0].get("name").asString(), "Assembly hall");
}

}  // namespace
}  // namespace standin::scenario
