// Scenarios of the classifier, classifier-filter and classifier-entry commands against the
// stand-in.

#include <gtest/gtest.h>

#include "driver.hpp"

namespace standin::scenario {
namespace {

// Runs classifier commands through the zem tool against a server started inside the test, and
// checks exit status, stderr text and parsed JSON. Every test builds its own StandIn and Workspace
// and logs in first, so changes such as archiving stay within one test. Expected ids are literals
// that rest on the server's starting data and on the order of the calls before them. The substring
// helper serves the failure checks, where the expected words sit inside a longer message.
bool contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

TEST(ClassifierEntryScenario, CreateAttachToAnOrderAndList) {
    StandIn server;
    Workspace ws;
    ws.login(server);

    // The raw string lets the JSON keep its quotes unescaped. Its "id" is a column value, separate
    // from the numeric id the server assigns: 3CC9 ends up under data, 436 at the top level.
    Result created = ws.zem({"classifier-entry", "create", "--classifier-id=1",
                             R"(--data={"id": "3CC9", "name": "Paint shop", "city": "Wels"})"});
    ASSERT_EQ(created.status, 0) << created.err;
    Json entry = created.json();
    EXPECT_EQ(entry.get("id").asInt(), 436);
    EXPECT_EQ(entry.get("name").asString(), "Paint shop");
    // The dump has its keys in alphabetical order, city before id before name, although they were
    // sent as id, name, city.
    EXPECT_EQ(entry.get("data").dump(), R"({"city":"Wels","id":"3CC9","name":"Paint shop"})");

    Result attached = ws.zem({"order", "add", "classifier-entry", "--order-id=4", "--classifier-entry-ids=436"});
    ASSERT_EQ(attached.status, 0) << attached.err;
    EXPECT_EQ(attached.err, "Successfully update external classifier entries of order\n");
    // The link is read from both sides: order 4 lists entry 436, and filtering orders by entry 436
    // finds order 4.
    EXPECT_EQ(ids(ws.zem({"order", "get", "classifier-entry", "4"}).json()), (std::vector<std::int64_t>{436}));
    EXPECT_EQ(ids(ws.zem({"order", "ls", "--classifier-entry-ids=436"}).json()), (std::vector<std::int64_t>{4}));
    EXPECT_EQ(ids(ws.zem({"classifier-entry", "ls", "--key=city", "--value=Wels"}).json()),
              (std::vector<std::int64_t>{436}));

    // Deletion is refused while an order holds the entry, so the remove call has to come before
    // the delete that succeeds.
    Result inUse = ws.zem({"classifier-entry", "delete", "436"});
    EXPECT_EQ(inUse.status, 1);
    EXPECT_TRUE(contains(inUse.err, "The entry is attached to order 4")) << inUse.err;
    EXPECT_EQ(ws.zem({"order", "remove", "classifier-entry", "--order-id=4", "--classifier-entry-ids=436"}).status, 0);
    EXPECT_EQ(ws.zem({"classifier-entry", "delete", "436"}).status, 0);

    Result unknownColumn = ws.zem({"classifier-entry", "create", "--classifier-id=1", R"(--data={"colour": "red"})"});
    EXPECT_EQ(unknownColumn.status, 1);
    // The quotes arrive still escaped as in JSON, so the expected text includes a backslash before
    // each quote.
    EXPECT_TRUE(contains(unknownColumn.err, "has no property \\\"colour\\\"")) << unknownColumn.err;
    Result duplicate = ws.zem({"classifier-entry", "create", "--classifier-id=1", R"(--data={"id": "1AC3"})"});
    EXPECT_EQ(duplicate.status, 1);
    EXPECT_TRUE(contains(duplicate.err, "exists already")) << duplicate.err;
}

TEST(ClassifierEntryScenario, UpdateArchiveAndFetchAll) {
    StandIn server;
    Workspace ws;
    ws.login(server);

    // No name is sent, yet the entry's name changes: for this classifier it follows the
    // Documenttype column.
    Result updated = ws.zem({"classifier-entry", "update", "3", R"(--data={"Documenttype": "Special document"})"});
    ASSERT_EQ(updated.status, 0) << updated.err;
    EXPECT_EQ(updated.json().get("name").asString(), "Special document");

    Result archived = ws.zem({"classifier-entry", "archive", "--classifier-entry-id=3"});
    EXPECT_EQ(archived.err, "Successfully archive classifier entry with ID 3.\n");
    // Entry 3 was archived just now, whereas entry 4 is archived from the start.
    EXPECT_EQ(ids(ws.zem({"classifier-entry", "ls", "--classifier-id=2", "--archived=only"}).json()),
              (std::vector<std::int64_t>{3, 4}));
    EXPECT_EQ(ws.zem({"classifier-entry", "unarchive", "--classifier-entry-id=3"}).status, 0);
    EXPECT_EQ(ws.zem({"classifier-entry", "refresh"}).status, 0);

    Result serials = ws.zem({"classifier-entry", "ls", "--classifier-id=3"});
    ASSERT_EQ(serials.status, 0) << serials.err;
    // Stopping after the first page would give 200 here, so the count proves that ls joins the
    // pages into one array.
    EXPECT_EQ(serials.json().items().size(), 430u);  // pages of 200, 200 and 30
}

TEST(ClassifierScenario, ListArchiveAndFilters) {
    StandIn server;
    Workspace ws;
    ws.login(server);

    EXPECT_EQ(ids(ws.zem({"classifier", "ls"}).json()), (std::vector<std::int64_t>{1, 2, 3}));
    // Classifiers 4 and 5 show up only once both pivot and archived ones are asked for; the plain
    // list above leaves them out.
    EXPECT_EQ(ids(ws.zem({"classifier", "ls", "--include-pivot", "--archived=include"}).json()),
              (std::vector<std::int64_t>{1, 2, 3, 4, 5}));
    EXPECT_EQ(ws.zem({"classifier", "get", "3"}).json().get("columns").dump(), R"(["serial","model"])");

    Result archived = ws.zem({"classifier", "archive", "--classifier-id=3"});
    EXPECT_EQ(archived.err, "Successfully archive classifier with ID 3.\n");
    EXPECT_EQ(ids(ws.zem({"classifier", "ls"}).json()), (std::vector<std::int64_t>{1, 2}));
    EXPECT_EQ(ws.zem({"classifier", "unarchive", "--classifier-id=3"}).status, 0);

    Result badMode = ws.zem({"classifier", "ls", "--archived=sometimes"});
    EXPECT_EQ(badMode.status, 1);
    EXPECT_TRUE(contains(badMode.err, "must be include, exclude or only")) << badMode.err;

    EXPECT_EQ(ids(ws.zem({"classifier-filter", "ls"}).json()), (std::vector<std::int64_t>{1}));
    // Filter 2 is missing from the default list and needs -a.
    EXPECT_EQ(ids(ws.zem({"classifier-filter", "ls", "-a"}).json()), (std::vector<std::int64_t>{1, 2}));
}

}  // namespace
}  // namespace standin::scenario
