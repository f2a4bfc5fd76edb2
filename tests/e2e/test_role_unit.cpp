// The role and unit commands: listings with their printed layout, identifiers from flag or
// argument, the unit body from flags or stdin, with the exact requests they send.

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "harness.hpp"

namespace zem::e2e {
namespace {

// One request the command must send, in order.
struct Want {
    std::string method;
    std::string path;
    std::string query = "";
    std::string body = "";
};

// One command line with its stubbed replies and everything it must print and send.
struct Case {
    std::string name;
    std::vector<std::string> args;
    std::optional<std::string> stdinFile = std::nullopt;  // given: a regular file with this content is stdin
    std::vector<Stub> stubs = {};
    std::string out = "";
    std::string err = "";  // "{url}" stands for the server's address, "<*>" for any text
    int status = 0;
    std::vector<Want> requests = {};
    bool configured = true;
};

Stub reply(std::string method, std::string path, int status, std::string body) {
    return Stub{.method = std::move(method), .path = std::move(path), .status = status, .body = std::move(body)};
}

std::string fill(std::string text, const std::string& url) {
    for (auto pos = text.find("{url}"); pos != std::string::npos; pos = text.find("{url}", pos + url.size()))
        text.replace(pos, 5, url);
    return text;
}

// Matches `text` against `pattern`, in which every "<*>" stands for any text.
bool matches(const std::string& pattern, const std::string& text) {
    std::vector<std::string> parts;
    std::size_t start = 0;
    for (auto pos = pattern.find("<*>"); pos != std::string::npos; pos = pattern.find("<*>", start)) {
        parts.push_back(pattern.substr(start, pos - start));
        start = pos + 3;
    }
    parts.push_back(pattern.substr(start));
    if (parts.size() == 1) return pattern == text;
    if (!text.starts_with(parts.front()) || !text.ends_with(parts.back())) return false;
    if (parts.front().size() + parts.back().size() > text.size()) return false;
    std::size_t at = parts.front().size();
    const std::size_t end = text.size() - parts.back().size();
    for (std::size_t i = 1; i + 1 < parts.size(); ++i) {
        at = text.find(parts[i], at);
        if (at == std::string::npos || at + parts[i].size() > end) return false;
        at += parts[i].size();
    }
    return true;
}

// The framework's report of a bad command line: the message, the usage, the message again.
std::string usageError(const std::string& message) { return "Error: " + message + "\nUsage:\n<*>\n\n" + message + "\n"; }

// The printed form of a list whose elements print as `records` (each ending in a line break).
std::string printedList(const std::vector<std::string>& records) {
    if (records.empty()) return "[]\n";
    std::string out = "[\n";
    for (std::size_t i = 0; i < records.size(); ++i) {
        std::string body = records[i].substr(0, records[i].size() - 1);
        out += "  ";
        for (char ch : body) out += ch == '\n' ? std::string("\n  ") : std::string(1, ch);
        out += i + 1 < records.size() ? ",\n" : "\n";
    }
    return out + "]\n";
}

void runCase(const Case& c) {
    SCOPED_TRACE(c.name);
    StubServer server;
    for (const auto& stub : c.stubs) server.add(stub);
    Sandbox box;
    if (c.configured) box.configure(server);
    RunOptions options;
    if (c.stdinFile) options = {.stdinData = *c.stdinFile, .stdinKind = StdinKind::file};
    auto r = box.run(c.args, options);
    EXPECT_EQ(r.status, c.status);
    EXPECT_EQ(r.out, c.out);
    const std::string wantErr = fill(c.err, server.url());
    if (wantErr.find("<*>") == std::string::npos) EXPECT_EQ(r.err, wantErr);
    else EXPECT_TRUE(matches(wantErr, r.err)) << "stderr:\n" << r.err << "\nwant:\n" << wantErr;
    auto got = server.requests();
    std::string lines;
    for (const auto& g : got) lines += g.line() + "\n";
    ASSERT_EQ(got.size(), c.requests.size()) << lines;
    for (std::size_t i = 0; i < got.size(); ++i) {
        SCOPED_TRACE(got[i].line());
        EXPECT_EQ(got[i].method, c.requests[i].method);
        EXPECT_EQ(got[i].path, c.requests[i].path);
        EXPECT_EQ(got[i].query, c.requests[i].query);
        EXPECT_EQ(got[i].body, c.requests[i].body);
    }
    server.verify();
}

// Returns the lines of a help text with runs of blanks collapsed and the ends trimmed, so that
// checks do not depend on the column widths.
std::vector<std::string> helpLines(const std::string& text) {
    std::vector<std::string> lines;
    std::string line;
    for (char ch : text + "\n") {
        if (ch == '\n') {
            while (!line.empty() && line.back() == ' ') line.pop_back();
            lines.push_back(line);
            line.clear();
        } else if (ch != ' ' || (!line.empty() && line.back() != ' ')) {
            line += ch;
        }
    }
    return lines;
}

// Checks that the help of `args` holds every line of `want` (blanks collapsed).
void expectHelp(const std::vector<std::string>& args, const std::vector<std::string>& want) {
    SCOPED_TRACE(args[0] + " " + args[1]);
    Sandbox box;
    auto cmd = args;
    cmd.push_back("--help");
    auto r = box.run(cmd);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "");
    auto lines = helpLines(r.out);
    for (const auto& line : want)
        EXPECT_NE(std::find(lines.begin(), lines.end(), line), lines.end()) << line << "\nin:\n" << r.out;
}

const std::string kNotConfigured = "Not configured. Provide a host and a token or configure zem with `zem login`\n";

const std::string kRolesReply =
    R"([{"id": 1, "name": "admin", "permissions": [{"id": 3, "name": "user.read"},)"
    R"( {"id": 4, "name": "user.write", "extra": true}]},)"
    R"( {"id": 2, "name": "viewer", "permissions": null}, {"id": 5, "name": "none"},)"
    R"( {"id": 6, "name": "A & B <c>", "permissions": []}])";
const std::string kRolesPrinted = R"([
  {
    "id": 1,
    "name": "admin",
    "permissions": [
      {
        "id": 3,
        "name": "user.read"
      },
      {
        "id": 4,
        "name": "user.write"
      }
    ]
  },
  {
    "id": 2,
    "name": "viewer",
    "permissions": null
  },
  {
    "id": 5,
    "name": "none",
    "permissions": null
  },
  {
    "id": 6,
    "name": "A & B <c>",
    "permissions": []
  }
]
)";

const std::string kUnitReply = R"({"id": 4, "name": "Litre", "type": "volume", "custom": true})";
const std::string kUnitPrinted = "{\n  \"id\": 4,\n  \"name\": \"Litre\",\n  \"type\": \"volume\"\n}\n";

TEST(Role, List) {
    const std::vector<Case> cases = {
        {.name = "roles with a permission list, null, missing and empty",
         .args = {"role", "ls"},
         .stubs = {reply("GET", "/api/role", 200, kRolesReply)},
         .out = kRolesPrinted,
         .requests = {{"GET", "/api/role"}}},
        {.name = "list alias takes any argument",
         .args = {"role", "list", "whatever"},
         .stubs = {reply("GET", "/api/role", 200, "[]")},
         .out = "[]\n",
         .requests = {{"GET", "/api/role"}}},
        {.name = "not authenticated",
         .args = {"role", "ls"},
         .stubs = {reply("GET", "/api/role", 401, "")},
         .err = "Error running GET api/role: Not authenticated. Maybe token expired or got revoked?\n"
                "Request url: {url}/api/role\n",
         .status = 1,
         .requests = {{"GET", "/api/role"}}},
        {.name = "a permission id that is no number",
         .args = {"role", "ls"},
         .stubs = {reply("GET", "/api/role", 200, R"([{"id":1,"permissions":[{"id":"3"}]}])")},
         .err = "Error parsing response from server: <*>\nOriginal response: [{\"id\":1,\"permissions\":[{\"id\":\"3\"}]}]\n",
         .status = 1,
         .requests = {{"GET", "/api/role"}}},
        {.name = "unconfigured",
         .args = {"role", "ls"},
         .err = kNotConfigured,
         .status = 1,
         .configured = false},
    };
    for (const auto& c : cases) runCase(c);
}

TEST(Unit, ListAndGet) {
    const std::vector<Case> cases = {
        {.name = "ls prints the units, plain texts unescaped",
         .args = {"unit", "ls"},
         .stubs = {reply("GET", "/api/unit", 200, "[" + kUnitReply + R"(, {"id": 9, "name": "m<sup>2</sup> & co"}])")},
         .out = printedList({kUnitPrinted, "{\n  \"id\": 9,\n  \"name\": \"m<sup>2</sup> & co\",\n  \"type\": \"\"\n}\n"}),
         .requests = {{"GET", "/api/unit"}}},
        {.name = "list alias",
         .args = {"unit", "list"},
         .stubs = {reply("GET", "/api/unit", 200, "[]")},
         .out = "[]\n",
         .requests = {{"GET", "/api/unit"}}},
        {.name = "ls failure",
         .args = {"unit", "ls"},
         .stubs = {reply("GET", "/api/unit", 500, "down")},
         .err = "Error running GET api/unit: The server returned the following error: down\n"
                "Request url: {url}/api/unit\n",
         .status = 1,
         .requests = {{"GET", "/api/unit"}}},
        {.name = "get by argument",
         .args = {"unit", "get", "7"},
         .stubs = {reply("GET", "/api/unit/7", 200, kUnitReply)},
         .out = kUnitPrinted,
         .requests = {{"GET", "/api/unit/7"}}},
        {.name = "get by flag",
         .args = {"unit", "get", "--unit-id=7"},
         .stubs = {reply("GET", "/api/unit/7", 200, kUnitReply)},
         .out = kUnitPrinted,
         .requests = {{"GET", "/api/unit/7"}}},
        {.name = "the flag wins over the argument",
         .args = {"unit", "get", "--unit-id=7", "9"},
         .stubs = {reply("GET", "/api/unit/7", 200, kUnitReply)},
         .out = kUnitPrinted,
         .requests = {{"GET", "/api/unit/7"}}},
        {.name = "a zero flag falls back to the argument",
         .args = {"unit", "get", "--unit-id=0", "5"},
         .stubs = {reply("GET", "/api/unit/5", 200, kUnitReply)},
         .out = kUnitPrinted,
         .requests = {{"GET", "/api/unit/5"}}},
        {.name = "a negative flag is used as it is",
         .args = {"unit", "get", "--unit-id=-4"},
         .stubs = {reply("GET", "/api/unit/-4", 404, "no")},
         .err = "Error running GET api/unit/-4: Requested resource not found. Original error: no\n"
                "Request url: {url}/api/unit/-4\n",
         .status = 1,
         .requests = {{"GET", "/api/unit/-4"}}},
        {.name = "an argument is written in decimal",
         .args = {"unit", "get", "+007"},
         .stubs = {reply("GET", "/api/unit/7", 200, kUnitReply)},
         .out = kUnitPrinted,
         .requests = {{"GET", "/api/unit/7"}}},
        {.name = "get without an id",
         .args = {"unit", "get"},
         .err = "No unit-id specified\n",
         .status = 1},
        {.name = "get with an id that is no number",
         .args = {"unit", "get", "x"},
         .err = "Cannot parse unit-id\n",
         .status = 1},
        {.name = "get with two arguments",
         .args = {"unit", "get", "1", "2"},
         .err = usageError("accepts at most 1 arg(s), received 2"),
         .status = 1},
    };
    for (const auto& c : cases) runCase(c);
}

TEST(Unit, Create) {
    const std::vector<Case> cases = {
        {.name = "name by argument",
         .args = {"unit", "create", "Litre"},
         .stubs = {reply("POST", "/api/unit", 201, kUnitReply)},
         .out = kUnitPrinted,
         .requests = {{"POST", "/api/unit", "", R"({"name":"Litre"})"}}},
        {.name = "name by flag, which wins over the argument",
         .args = {"unit", "new", "--name=Litre", "Gallon"},
         .stubs = {reply("POST", "/api/unit", 201, kUnitReply)},
         .out = kUnitPrinted,
         .requests = {{"POST", "/api/unit", "", R"({"name":"Litre"})"}}},
        {.name = "the body is html escaped",
         .args = {"unit", "create", "--name=m<sup>2</sup> & co"},
         .stubs = {reply("POST", "/api/unit", 201, kUnitReply)},
         .out = kUnitPrinted,
         .requests = {{"POST", "/api/unit", "", R"({"name":"m\u003csup\u003e2\u003c/sup\u003e \u0026 co"})"}}},
        {.name = "an empty argument leaves the key out",
         .args = {"unit", "create", ""},
         .stubs = {reply("POST", "/api/unit", 400, "name missing")},
         .err = "Error creating unit: The server returned the following error: name missing\n"
                "Request url: {url}/api/unit\n",
         .status = 1,
         .requests = {{"POST", "/api/unit", "", "{}"}}},
        {.name = "no name, before the configuration is read",
         .args = {"unit", "create"},
         .err = "No name specified\n",
         .status = 1,
         .configured = false},
        {.name = "stdin replaces the flag and is sent unchanged, JSON or not",
         .args = {"unit", "create", "--name=X"},
         .stdinFile = "name=Litre\n\tnot json",
         .stubs = {reply("POST", "/api/unit", 201, kUnitReply)},
         .out = kUnitPrinted,
         .requests = {{"POST", "/api/unit", "", "name=Litre\n\tnot json"}}},
        {.name = "stdin needs no name",
         .args = {"unit", "create"},
         .stdinFile = R"({"name": "Litre", "type": "volume"})",
         .stubs = {reply("POST", "/api/unit", 201, kUnitReply)},
         .out = kUnitPrinted,
         .requests = {{"POST", "/api/unit", "", R"({"name": "Litre", "type": "volume"})"}}},
        {.name = "an empty stdin file counts as no input",
         .args = {"unit", "create", "--name=X"},
         .stdinFile = "",
         .stubs = {reply("POST", "/api/unit", 201, kUnitReply)},
         .out = kUnitPrinted,
         .requests = {{"POST", "/api/unit", "", R"({"name":"X"})"}}},
        {.name = "create with two arguments",
         .args = {"unit", "create", "a", "b"},
         .err = usageError("accepts at most 1 arg(s), received 2"),
         .status = 1},
        {.name = "create unconfigured",
         .args = {"unit", "create", "Litre"},
         .err = kNotConfigured,
         .status = 1,
         .configured = false},
        {.name = "a reply that does not decode",
         .args = {"unit", "create", "Litre"},
         .stubs = {reply("POST", "/api/unit", 201, R"({"id": 4.5})")},
         .err = "Error parsing response from server: <*>\nOriginal response: {\"id\": 4.5}\n",
         .status = 1,
         .requests = {{"POST", "/api/unit", "", R"({"name":"Litre"})"}}},
    };
    for (const auto& c : cases) runCase(c);
}

TEST(Unit, Delete) {
    const std::vector<Case> cases = {
        {.name = "delete prints nothing",
         .args = {"unit", "delete", "4"},
         .stubs = {reply("DELETE", "/api/unit/4", 204, "")},
         .requests = {{"DELETE", "/api/unit/4"}}},
        {.name = "rm alias with the flag",
         .args = {"unit", "rm", "--unit-id=4", "8"},
         .stubs = {reply("DELETE", "/api/unit/4", 200, "{}")},
         .requests = {{"DELETE", "/api/unit/4"}}},
        {.name = "a unit in use",
         .args = {"unit", "del", "4"},
         .stubs = {reply("DELETE", "/api/unit/4", 409, R"({"error":"unit in use"})")},
         .err = "Error running DELETE /api/unit/4: The server returned the following error: {\"error\":\"unit in use\"}\n"
                "Request url: {url}/api/unit/4\n",
         .status = 1,
         .requests = {{"DELETE", "/api/unit/4"}}},
        {.name = "a missing unit",
         .args = {"unit", "delete", "5"},
         .stubs = {reply("DELETE", "/api/unit/5", 404, "gone")},
         .err = "Error running DELETE /api/unit/5: Requested resource not found. Original error: gone\n"
                "Request url: {url}/api/unit/5\n",
         .status = 1,
         .requests = {{"DELETE", "/api/unit/5"}}},
        {.name = "delete without an id, before the configuration is read",
         .args = {"unit", "delete"},
         .err = "No unit-id specified\n",
         .status = 1,
         .configured = false},
        {.name = "delete with an id that is no number",
         .args = {"unit", "delete", "4x"},
         .err = "Cannot parse unit-id\n",
         .status = 1},
        {.name = "delete unconfigured",
         .args = {"unit", "delete", "4"},
         .err = kNotConfigured,
         .status = 1,
         .configured = false},
    };
    for (const auto& c : cases) runCase(c);
}

TEST(Unit, HelpNamesEveryFlag) {
    expectHelp({"role", "ls"}, {"List all roles", "ls, list"});
    expectHelp({"unit", "ls"}, {"Lists all units", "ls, list"});
    expectHelp({"unit", "get"}, {"Retrieve a single unit by ID", "--unit-id int The ID of the unit"});
    expectHelp({"unit", "create"},
               {"Create unit with a unique name (mandatory)", "create, new", "--name string The name of the unit"});
    expectHelp({"unit", "delete"}, {"Delete a single unit by ID. Only possible, if the unit is unused (no interactions "
                                    "refer to it) and a custom unit.",
                                    "delete, del, rm", "--unit-id int The ID of the unit"});
}

}  // namespace
}  // namespace zem::e2e
