/*
 * Checks attaching, detaching and listing classifier entries through HTTP requests to an
 * in-process stub server, so the expected values are the request targets and JSON bodies as sent.
 * A test starts the stub with a canned answer, points the shared configuration at it, runs the
 * code and then reads what the stub recorded. The stub must be declared before the configuration
 * guard: locals are destroyed in reverse order, so the guard closes the client's kept connection
 * while the stub still exists.
 */
#include "api/classifier_entries.hpp"

#include <gtest/gtest.h>

#include "api/pagination.hpp"
#include "capture.hpp"
#include "config/store.hpp"
#include "test_http_stub.hpp"

namespace zem::api {
namespace {

using zem::http::testing::StubServer;
using zem::testing::capture;

constexpr const char* kAssignPath = "/api/external-classifier-entry/external-classifier-entry-assignments";

// Points the configuration at `server` for the duration of a test.
struct Configured {
    // The store is shared by the whole process, so it is emptied first: a value left by another
    // test would otherwise mix with the host and token set here.
    explicit Configured(const StubServer& server) {
        config::store().reset();
        config::store().set("host", server.url());
        config::store().set("token", "tok");
    }
    // Closes the kept connection too, so that the stub server stops at once.
    ~Configured() {
        closeClients();
        config::store().reset();
    }
};

// Runs `f` with its output captured and returns the message of the Fatal it throws. The fallback
// text matches no expected message, so a call that wrongly succeeds shows up as a readable
// mismatch.
std::string fatalText(const std::function<void()>& f) {
    try {
        capture(f);
    } catch (const Fatal& e) {
        return e.message;
    }
    return "<no fatal>";
}

TEST(UpdateClassifierEntries, SendsOnePatchWithBothListsAndLogs) {
    StubServer server([](const httplib::Request&, httplib::Response& res) { res.status = 204; });
    Configured configured(server);
    struct Case {
        const char* type;
        std::vector<std::int64_t> add, remove;
        std::string body;
    };
    // The lists are not checked alike: the second row detaches 0 and -2 and both are sent as they
    // are, while a 0 to attach is refused in the next test. An empty list is still written as []
    // and not left out.
    const Case cases[] = {
        {"order", {3, 4}, {}, R"({"assets":{"order":[17]},"externalClassifiers":{"attach":[3,4],"detach":[]}})"},
        {"globalImage", {}, {0, -2}, R"({"assets":{"globalImage":[17]},"externalClassifiers":{"attach":[],"detach":[0,-2]}})"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.type);
        auto out = capture([&] { updateClassifierEntries(c.type, {17}, c.add, c.remove); });
        // The success notice goes to stderr; stdout has to stay empty.
        EXPECT_EQ(out.out, "");
        EXPECT_EQ(out.err, std::string("Successfully update external classifier entries of ") + c.type + "\n");
        auto req = server.requests().back();
        EXPECT_EQ(req.method, "PATCH");
        EXPECT_EQ(req.target, kAssignPath);
        EXPECT_EQ(req.body, c.body);
        EXPECT_EQ(req.header("Content-Type"), "application/json");
    }
}

TEST(UpdateClassifierEntries, ChecksBeforeAnyRequest) {
    StubServer server([](const httplib::Request&, httplib::Response& res) { res.status = 204; });
    Configured configured(server);
    struct Case {
        std::vector<std::int64_t> assets, add;
        std::string message;
    };
    // Exactly one positive asset ID is accepted, so none and two give the same message as 0. The
    // last row breaks both rules and gets the entry message, which fixes the order: entry IDs are
    // checked before the asset ID.
    const Case cases[] = {
        {{5}, {1, 0}, "Classifier entry IDs must be positive"},
        {{0}, {1}, "Asset ID must be positive"},
        {{}, {1}, "Asset ID must be positive"},
        {{1, 2}, {1}, "Asset ID must be positive"},
        {{0}, {-1}, "Classifier entry IDs must be positive"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message);
        EXPECT_EQ(fatalText([&] { updateClassifierEntries("progress", c.assets, c.add, {}); }), c.message);
    }
    EXPECT_TRUE(server.requests().empty());
}

TEST(UpdateClassifierEntries, FailuresNameTheAssetType) {
    StubServer server([](const httplib::Request&, httplib::Response& res) { res.status = 500, res.body = "boom"; });
    Configured configured(server);
    EXPECT_EQ(fatalText([] { updateClassifierEntries("order", {17}, {3}, {}); }),
              "Error occurred while updating the external classifier entries of order: The server returned the "
              "following error: boom\nRequest url: " +
                  server.url() + kAssignPath);
    // With the host and token gone, the same kind of call fails on the configuration although both
    // IDs are 0 and invalid too: the configuration is checked before the IDs.
    config::store().reset();
    EXPECT_EQ(fatalText([] { updateClassifierEntries("order", {0}, {0}, {}); }),
              "Not configured. Provide a host and a token or configure zem with `zem login`");
}

// A leaf as the order family declares it: --order-id plus the entry flags, its handler the
// attach or detach of the order's entries.
struct AssignLeaf {
    cli::Command cmd;
    // `single` goes to both calls, since the flags declared on the command and the flags its
    // handler reads have to agree. The handler finds the asset ID by the flag name "order-id", so
    // that name must match the flag added here.
    AssignLeaf(SingleEntryFlag single, Assign assign) {
        cmd.use = "classifier-entry";
        cmd.flags().addInt("order-id", "", 0, "The ID of the order");
        addClassifierEntryAssignFlags(cmd, "The IDs of the classifier entry (required)", single);
        handleClassifierEntryAssignment(cmd, "order", "order-id", assign, single);
    }
    void set(const char* flag, const char* value) { ASSERT_TRUE(cmd.lookupFlag(flag)->set(value)); }
    // Runs the handler as the framework does, the bound values copied first.
    void run() {
        // Without this step the handler would run before the parsed flag values reach the
        // variables bound to them.
        cmd.applyBindings();
        cmd.run(cmd, {});
    }
};

TEST(ClassifierEntryAssignment, SingleEntryFlagWinsAndOneOfThemIsNeeded) {
    StubServer server([](const httplib::Request&, httplib::Response& res) { res.status = 200; });
    Configured configured(server);

    AssignLeaf both(SingleEntryFlag::yes, Assign::attach);
    both.set("order-id", "17");
    both.set("classifier-entry-ids", "3,4");
    // The single ID replaces the list and is not added to it: 3,4 and 5 together send only [5].
    both.set("classifier-entry-id", "5");
    capture([&] { both.run(); });
    EXPECT_EQ(server.requests().back().body,
              R"({"assets":{"order":[17]},"externalClassifiers":{"attach":[5],"detach":[]}})");

    AssignLeaf listOnly(SingleEntryFlag::yes, Assign::detach);
    listOnly.set("order-id", "17");
    listOnly.set("classifier-entry-ids", "3,4");
    capture([&] { listOnly.run(); });
    EXPECT_EQ(server.requests().back().body,
              R"({"assets":{"order":[17]},"externalClassifiers":{"attach":[],"detach":[3,4]}})");

    AssignLeaf none(SingleEntryFlag::yes, Assign::attach);
    none.set("order-id", "17");
    // The two leaves above have already sent requests, so the proof that nothing was sent is an
    // unchanged count, not an empty list.
    const auto before = server.requests().size();
    EXPECT_EQ(fatalText([&] { none.run(); }),
              "Either select classifier-entry-id or classifier-entry-ids flag ");
    EXPECT_EQ(server.requests().size(), before);
    EXPECT_TRUE(none.cmd.lookupFlag("classifier-entry-id")->hidden);
}

TEST(ClassifierEntryListing, OnePageOrEveryPage) {
    int calls = 0;
    StubServer server([&](const httplib::Request& req, httplib::Response& res) {
        ++calls;
        std::string items;
        // Only page 0 at size 200 is full; any other request gets one item. A full page tells the
        // client to ask for another, a short one that it has reached the end.
        int count = req.get_param_value("pageSize") == "200" && req.get_param_value("pageIndex") == "0" ? 200 : 1;
        for (int i = 0; i < count; ++i) items += (i ? "," : "") + std::string(R"({"id":)") + std::to_string(i) + "}";
        res.set_content(R"({"pageIndex":)" + req.get_param_value("pageIndex") + R"(,"pageSize":200,"items":[)" + items +
                            "]}",
                        "application/json");
    });
    Configured configured(server);
    PagingOptions paging{"50", 2};
    // An explicit size and index fetch that one page and no more. The paging parameters come
    // before the caller's own, and the space in the search text is sent as a plus sign.
    auto page = paginationOnClassifierEntries(paging, {{"search", {"a b"}}}, std::nullopt);
    ASSERT_TRUE(page);
    EXPECT_EQ(page->size(), 1u);
    EXPECT_EQ(server.requests().back().target, "/api/external-classifier-entry?pageIndex=2&pageSize=50&search=a+b");

    PagingOptions all{"all", -1};
    // With "all" the index -1 is not sent: pages are read from 0 at size 200. Entries passed in
    // stay in front of the fetched ones, giving 1 + 200 + 1 = 202.
    auto every = paginationOnClassifierEntries(all, {}, std::vector<records::classifierEntry>{{.ID = 99}});
    ASSERT_TRUE(every);
    EXPECT_EQ(every->size(), 202u);
    EXPECT_EQ(every->front().ID, 99);
    // One request for the single page above, then two for the full listing, so index 2 below is
    // the request for its last page.
    EXPECT_EQ(calls, 3);
    EXPECT_EQ(server.requests()[2].target, "/api/external-classifier-entry?pageIndex=1&pageSize=200");
}

}  // namespace
}  // namespace zem::api
