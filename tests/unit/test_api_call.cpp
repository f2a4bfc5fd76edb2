// The request seam: calls sent through the command's transport, wrappers stacked on it, the
// session's replies and failures, and handlers' flows run against an in-process fake.

#include <gtest/gtest.h>

#include <deque>
#include <string>
#include <vector>

#include "api/call.hpp"
#include "api/fetch.hpp"
#include "api/pagination.hpp"
#include "api/request.hpp"
#include "capture.hpp"
#include "config/store.hpp"
#include "json/output.hpp"
#include "records/admin.hpp"
#include "records/paging.hpp"
#include "test_http_stub.hpp"

namespace zem::api {
namespace {

// Answers calls from a script and records them; an unscripted call fails the test.
class FakeTransport final : public Transport {
public:
    // One scripted step: the call that must come next and the result it gets.
    struct Reply {
        std::string method, path;
        Result<http::Response> result;
    };
    // Queues a reply of the given status; steps are consumed in the order in which they were
    // queued.
    void expect(std::string method, std::string path, std::string body, long status = 200) {
        m_script.push_back({std::move(method), std::move(path), http::Response{status, "", std::move(body)}});
    }
    // Queues an error in place of a reply, as if the call itself had failed.
    void expectFailure(std::string method, std::string path, std::string message) {
        m_script.push_back({std::move(method), std::move(path), fail(std::move(message))});
    }
    Result<http::Response> send(const Call& call) override {
        // Recorded before the script is looked at, so calls() also counts an unexpected one.
        m_calls.push_back(call);
        if (m_script.empty()) {
            ADD_FAILURE() << "unexpected call " << call.method << " " << call.path;
            // An error is returned besides the test failure, so the code under test can still
            // finish.
            return fail("unexpected call");
        }
        Reply next = std::move(m_script.front());
        m_script.pop_front();
        // A mismatch fails the test without stopping it: the scripted result is handed back all
        // the same and the step is gone.
        EXPECT_EQ(call.method, next.method);
        EXPECT_EQ(call.path, next.path);
        return next.result;
    }
    const std::vector<Call>& calls() const { return m_calls; }
    // True once no step is left; the fixture checks it to catch calls that were never made.
    bool done() const { return m_script.empty(); }

private:
    std::deque<Reply> m_script;
    std::vector<Call> m_calls;
};

// Installs a fake as the command's transport for one test, with a configured host and token.
class WithFake : public ::testing::Test {
protected:
    void SetUp() override {
        config::store().reset();
        // A lookup that finds nothing, so variables set on the machine running the tests cannot
        // alter the configuration.
        config::store().setEnvironment([](const std::string&) { return std::optional<std::string>(); });
        config::store().set("host", "https://acme.example");
        config::store().set("token", "secret");
        auto fake = std::make_unique<FakeTransport>();
        // The scope takes ownership below; this pointer stays for scripting the fake and is valid
        // until TearDown resets the scope.
        m_fake = fake.get();
        m_scope.emplace(std::move(fake));
    }
    void TearDown() override {
        // Checked before the scope is reset, since that may end the fake's life.
        EXPECT_TRUE(m_fake->done()) << "scripted calls left unsent";
        m_scope.reset();
        config::store().reset();
    }
    FakeTransport& fake() { return *m_fake; }

private:
    FakeTransport* m_fake = nullptr;
    // Optional because the scope has to begin in SetUp and end in TearDown, not with the fixture
    // object.
    std::optional<TransportScope> m_scope;
};

// Records every call it passes on, to show the order in which wrappers see a call.
class Tracing final : public TransportWrapper {
public:
    // Keeps a reference to `trace`, so the vector must outlive the wrapper.
    Tracing(Transport& inner, std::string name, std::vector<std::string>& trace)
        : TransportWrapper(inner), m_name(std::move(name)), m_trace(trace) {}
    Result<http::Response> send(const Call& call) override {
        // Written before the call is passed on, so the trace shows the order on the way in.
        m_trace.push_back(m_name + " " + call.method + " " + call.path);
        return inner().send(call);
    }

private:
    std::string m_name;
    std::vector<std::string>& m_trace;
};

// Each new scope wraps what transport() returns at that moment, so the one made last sees a call
// first.
TEST_F(WithFake, WrappersSeeACallOutermostFirstAndEndWithTheirScope) {
    std::vector<std::string> trace;
    fake().expect("GET", "api/unit", "[]");
    // Scripted for the call made after the block, when both wrappers are gone.
    fake().expect("DELETE", "api/unit/3", "");
    {
        TransportScope inner(std::make_unique<Tracing>(transport(), "inner", trace));
        // transport() now gives the "inner" wrapper, which makes this one the outermost.
        TransportScope outer(std::make_unique<Tracing>(transport(), "outer", trace));
        ASSERT_TRUE(send(get("api/unit")).has_value());
    }
    ASSERT_TRUE(send(call("DELETE", "api/unit/3")).has_value());
    // Two lines from the GET and none from the DELETE, although the fake below received both
    // calls.
    EXPECT_EQ(trace, (std::vector<std::string>{"outer GET api/unit", "inner GET api/unit"}));
    EXPECT_EQ(fake().calls().size(), 2u);
}

// The same call is sent twice: the first one fails and must throw, the second must return the
// reply.
TEST_F(WithFake, SendOrFailPutsThePrefixBeforeTheErrorAndEndsTheCommand) {
    fake().expectFailure("PATCH", "api/unit/1", "The server returned the following error: no");
    fake().expect("PATCH", "api/unit/1", R"({"id":1})");
    try {
        sendOrFail(call("PATCH", "api/unit/1", "{}"), "Error updating unit: ");
        // Reached just when nothing was thrown; FAIL() returns from the test, so the check after
        // the handler is skipped.
        FAIL() << "a failed call must end the command";
    } catch (const Fatal& f) {
        EXPECT_EQ(f.message, "Error updating unit: The server returned the following error: no");
    }
    // The prefix plays no part when the call succeeds.
    EXPECT_EQ(sendOrFail(call("PATCH", "api/unit/1", "{}"), "Error updating unit: ").body, R"({"id":1})");
}

// Covers both ways this form ends a command: no token, with nothing sent, and a failed call worded
// with its method and path.
TEST_F(WithFake, TheRunningFormChecksTheConfigurationBeforeSending) {
    config::store().set("token", "");
    try {
        sendOrFailRunning(get("api/unit"));
        FAIL() << "a missing configuration must end the command";
    } catch (const Fatal& f) {
        EXPECT_EQ(f.message, "Not configured. Provide a host and a token or configure zem with `zem login`");
    }
    // An empty call list shows that the check came before the transport was reached.
    EXPECT_TRUE(fake().calls().empty());
    fake().expectFailure("DELETE", "/api/unit/4", "gone");
    // With the token back, the next failure can come from the scripted call and not from the
    // configuration.
    config::store().set("token", "secret");
    try {
        sendOrFailRunning(call("DELETE", "/api/unit/4"));
        FAIL() << "a failed call must end the command";
    } catch (const Fatal& f) {
        EXPECT_EQ(f.message, "Error running DELETE /api/unit/4: gone");
    }
}

// One request start to end: the configuration first (its own text, nothing sent), then the
// call; a refused one worded with the handler's prefix or the running form, the reply decoded.
TEST_F(WithFake, FetchChecksTheConfigurationSendsAndDecodesWithTodaysMessages) {
    const Env env = commandEnv();
    config::store().set("token", "");
    // No reply is scripted yet, so a call sent despite the missing token would fail the test in
    // the fake.
    auto unconfigured = fetch<records::unit>(env, get("api/unit/1"), "Error getting unit: ");
    ASSERT_FALSE(unconfigured);
    EXPECT_EQ(unconfigured.error().message,
              "Not configured. Provide a host and a token or configure zem with `zem login`");
    EXPECT_EQ(unconfigured.error().kind, ErrorKind::notConfigured);
    EXPECT_TRUE(fake().calls().empty());
    config::store().set("token", "secret");

    // "extra" has no counterpart checked here; its presence must not keep the other two fields
    // from being decoded.
    fake().expect("GET", "api/unit/1", R"({"id": 1, "name": "Litre", "extra": true})");
    auto unit = fetch<records::unit>(env, get("api/unit/1"));
    ASSERT_TRUE(unit) << unit.error().message;
    EXPECT_EQ(unit->ID, 1);
    EXPECT_EQ(unit->Name, "Litre");

    fake().expectFailure("DELETE", "/api/unit/4", "gone");
    // No prefix is given, so the error is worded in the running form.
    auto deleted = fetch(env, call("DELETE", "/api/unit/4"));
    ASSERT_FALSE(deleted);
    EXPECT_EQ(deleted.error().message, "Error running DELETE /api/unit/4: gone");

    fake().expectFailure("POST", "api/unit", "refused");
    auto created = fetch<records::unit>(env, call("POST", "api/unit", "{}"), "Error creating unit: ");
    ASSERT_FALSE(created);
    EXPECT_EQ(created.error().message, "Error creating unit: refused");

    // The id is a string where the record expects a number, so a successful reply still becomes an
    // error.
    fake().expect("GET", "api/unit/2", R"({"id": "2"})");
    auto undecodable = fetch<records::unit>(env, get("api/unit/2"), "Error getting unit: ");
    ASSERT_FALSE(undecodable);
    EXPECT_TRUE(undecodable.error().message.starts_with("Error parsing response from server: "));
    // The raw reply closes the message, so the user can see what could not be decoded.
    EXPECT_TRUE(undecodable.error().message.ends_with("\nOriginal response: {\"id\": \"2\"}"));

    // The body is no JSON: asking for http::Response must return the reply as it came, without
    // decoding.
    fake().expect("GET", "api/unit/3", "not decoded");
    auto raw = fetch<http::Response>(env, get("api/unit/3"));
    ASSERT_TRUE(raw);
    EXPECT_EQ(raw->body, "not decoded");
}

// Collects what a shaper receives instead of printing.
class Collecting final : public json::Shaper {
public:
    // One line per call, its kind first, so a test can check order and content together.
    std::vector<std::string> events;
    Result<void> value(std::string_view compact) override { return record("value " + std::string(compact)); }
    Result<void> element(std::string_view compact) override { return record("element " + std::string(compact)); }
    Result<void> endList() override { return record("end"); }
    Result<void> file(std::string_view path) override { return record("file " + std::string(path)); }

private:
    // Returns success each time, so the code that hands over the items carries on to the end.
    Result<void> record(std::string event) {
        events.push_back(std::move(event));
        return {};
    }
};

// A fetch-all runs page after page until a page is short; without a shaper the items print as
// one list at the end, with one they are handed on page by page.
TEST_F(WithFake, FetchAllPrintsAllPagesAsOneListOrHandsThemOnElementByElement) {
    // Two pages for a page size of 2: the first is full, which calls for another; the second holds
    // one item, and 1 < 2 ends the run. A third request would find the script empty and fail the
    // test.
    const auto script = [&] {
        fake().expect("GET", "api/groups", R"({"items":[{"id":1,"name":"a"},{"id":2,"name":"b"}]})");
        fake().expect("GET", "api/groups", R"({"pageIndex":1,"items":[{"id":3,"name":"c"}]})");
    };
    script();
    auto printed = testing::capture([] { printAllPages<records::paginatedGroup>("api/groups", {}, "Error parsing model: ", 2); });
    ASSERT_EQ(fake().calls().size(), 2u);
    // Page numbers start at 0 and go up by one for each request.
    EXPECT_EQ(fake().calls()[0].query.at("pageIndex"), std::vector<std::string>{"0"});
    EXPECT_EQ(fake().calls()[1].query.at("pageIndex"), std::vector<std::string>{"1"});
    EXPECT_EQ(fake().calls()[1].query.at("pageSize"), std::vector<std::string>{"2"});
    EXPECT_NE(printed.out.find("\"name\": \"a\""), std::string::npos) << printed.out;
    EXPECT_NE(printed.out.find("\"name\": \"c\""), std::string::npos) << printed.out;
    // One opening bracket at the front and one closing at the end: the two pages come out as a
    // single list.
    EXPECT_EQ(printed.out.front(), '[');
    EXPECT_EQ(printed.out.substr(printed.out.size() - 2), "]\n");

    // The first run used up the script, so the same two pages are queued again.
    script();
    Collecting shaper;
    // The output object keeps a pointer to this local, so it must be taken off again before the
    // test ends.
    json::output().setShaper(&shaper);
    auto shaped = testing::capture([] { printAllPages<records::paginatedGroup>("api/groups", {}, "", 2); });
    json::output().setShaper(nullptr);
    EXPECT_EQ(shaped.out, "");
    // Three items over the two pages plus the closing event: indices 0 to 2 are elements, 3 is the
    // end.
    ASSERT_EQ(shaper.events.size(), 4u);
    // rfind with position 0 can match at the very start alone, so this tests a prefix. The element
    // arrives compact, with no space after the colon, unlike the printed list above.
    EXPECT_EQ(shaper.events[0].rfind("element {\"id\":1,", 0), 0u) << shaper.events[0];
    EXPECT_EQ(shaper.events[2].rfind("element {\"id\":3,", 0), 0u) << shaper.events[2];
    EXPECT_EQ(shaper.events[3], "end");
}

// A single result goes to the shaper as one value, and a written file as its path; neither may
// show up on stdout.
TEST(OutputShaper, ReceivesWholeResultsAndFilesInsteadOfThePrintedText) {
    Collecting shaper;
    json::output().setShaper(&shaper);
    records::unit unit;
    unit.ID = 7;
    // Declared outside the lambda so that both results can be checked once stdout is back.
    Result<void> printed, noted;
    auto out = testing::capture([&] {
        printed = json::output().print(unit);
        noted = json::output().fileWritten("./report_7.pdf");
    });
    json::output().setShaper(nullptr);
    ASSERT_TRUE(printed.has_value());
    ASSERT_TRUE(noted.has_value());
    EXPECT_EQ(out.out, "");
    ASSERT_EQ(shaper.events.size(), 2u);
    // The expected text is built with the compact encoder, so the test does not depend on the full
    // list of fields of the record.
    EXPECT_EQ(shaper.events[0], "value " + json::encodeCompact(unit, json::EscapeHTML::no));
    EXPECT_EQ(shaper.events[1], "file ./report_7.pdf");
}

// Closes the session's connections when it goes out of scope: declared after a stub server, so
// that the server does not wait for the kept connection when it stops.
struct ClientsClosed {
    ~ClientsClosed() { closeClients(); }
};

// The session itself: what a failed request's error tells beyond its text.
class Session : public ::testing::Test {
protected:
    // Sets a token but no host: a stub server's port is known only inside the test, which then
    // sets the host itself.
    void SetUp() override {
        config::store().reset();
        config::store().setEnvironment([](const std::string&) { return std::optional<std::string>(); });
        config::store().set("token", "secret");
    }
    void TearDown() override {
        // Covers tests that declare no ClientsClosed, so no open connection passes from one test
        // to the next.
        closeClients();
        config::store().reset();
    }
};

// A refused request must stay inspectable: callers can read the status and body from the error
// without parsing its message.
TEST_F(Session, AFailedStatusKeepsMethodPathStatusAndBody) {
    http::testing::StubServer server([](const httplib::Request&, httplib::Response& res) {
        res.status = 409;
        res.set_content(R"({"code":1005})", "application/json");
    });
    // Locals are destroyed in reverse order, so this closes the connections before `server` stops.
    ClientsClosed closed;
    config::store().set("host", server.url());
    auto reply = send(call("POST", "api/progress/3/generate-pdf", "{}"));
    ASSERT_FALSE(reply.has_value());
    EXPECT_EQ(reply.error().message, "The server returned the following error: {\"code\":1005}\nRequest url: " +
                                         server.url() + "/api/progress/3/generate-pdf");
    ASSERT_NE(reply.error().request, nullptr);
    const RequestFailure& failure = *reply.error().request;
    EXPECT_EQ(failure.method, "POST");
    // The path is kept as the caller wrote it, without the host or the leading slash that the
    // message's URL has.
    EXPECT_EQ(failure.path, "api/progress/3/generate-pdf");
    EXPECT_EQ(failure.status, 409);
    EXPECT_EQ(failure.body, R"({"code":1005})");
    // False because the exchange itself worked: the server answered, with a status that counts as
    // a failure.
    EXPECT_FALSE(failure.transport);
}

TEST_F(Session, AnExchangeThatFailsIsMarkedAsSuchAndAMissingConfigurationIsNoRequestFailure) {
    // Nothing listens on this port, so connecting fails before any part of the request can leave.
    config::store().set("host", "http://127.0.0.1:" + std::to_string(http::testing::closedPort()));
    auto refused = send(get("api/unit"));
    ASSERT_FALSE(refused.has_value());
    ASSERT_NE(refused.error().request, nullptr);
    EXPECT_TRUE(refused.error().request->transport);
    EXPECT_EQ(refused.error().request->cause, TransportFailure::refused);
    EXPECT_FALSE(refused.error().request->requestSent);
    // There was no reply to take a status from, so it stays 0.
    EXPECT_EQ(refused.error().request->status, 0);
    EXPECT_EQ(refused.error().request->path, "api/unit");

    config::store().set("host", "");
    auto unconfigured = send(get("api/unit"));
    ASSERT_FALSE(unconfigured.has_value());
    EXPECT_EQ(unconfigured.error().message,
              "Not configured. Provide a host and a token or configure zem with `zem login`");
    // A null request tells callers that no request was involved, so they must test it before
    // reading the details.
    EXPECT_EQ(unconfigured.error().request, nullptr);
}

// No host is set here, so the call succeeds on the connection it carries itself.
TEST_F(Session, AnExplicitConnectionNeedsNoConfiguration) {
    http::testing::StubServer server([](const httplib::Request&, httplib::Response& res) {
        res.set_content(R"({"version":"9"})", "application/json");
    });
    ClientsClosed closed;
    Call probe = get("api/version");
    // The token differs from the fixture's "secret", so the header check below shows which of the
    // two was sent.
    probe.connection = http::Connection{*http::parseURL(server.url()), "login-token"};
    auto reply = send(probe);
    ASSERT_TRUE(reply.has_value()) << reply.error().message;
    EXPECT_EQ(reply->body, R"({"version":"9"})");
    const auto requests = server.requests();
    // Fatal, since the next line reads the first entry.
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].header("Authorization"), "Bearer login-token");
}

}  // namespace
}  // namespace zem::api
