/*
 * Builds tables of zem command lines, each paired with the scripted server replies and the exact
 * stdout, stderr, exit status and requests expected in return. Each function returns a new vector
 * on every call, so a caller can change its copy without affecting another. The reply constants
 * hold what the server sends and the printed constants the same data in zem's layout, so a change
 * to one needs the matching change to the other. Cases that list no stub list no request either:
 * zem must stop before it contacts the server.
 */
#pragma once
// The role and unit cases: listings with their printed layout, identifiers from flag or
// argument, the unit body from flags or stdin, with the exact requests they send. The
// end-to-end tests run them against the built binary, the unit tests in-process.

#include <string>
#include <vector>

#include "cases.hpp"

namespace zem::e2e {

// Each of the four roles has another shape of permissions: a list (1), null (2), no such key (5)
// and an empty list (6). Permission 4 has an extra key that the printed form lacks, and the name
// of role 6 holds the characters that HTML escaping would change. The adjacent raw strings join
// into one line of JSON without line breaks.
inline const std::string kRolesReply =
    R"([{"id": 1, "name": "admin", "permissions": [{"id": 3, "name": "user.read"},)"
    R"( {"id": 4, "name": "user.write", "extra": true}]},)"
    R"( {"id": 2, "name": "viewer", "permissions": null}, {"id": 5, "name": "none"},)"
    R"( {"id": 6, "name": "A & B <c>", "permissions": []}])";
// A missing permissions key prints as null, just like an explicit null, so role 5 gains a key its
// reply did not have, while the empty list of role 6 stays []. The extra key of permission 4 is
// dropped, and & and < stay as they are. The indentation and the final line break are part of the
// expected text, so reformatting this literal changes what the cases demand.
inline const std::string kRolesPrinted = R"([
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

// The custom key has no counterpart in the printed form, so every case that prints this reply also
// shows that unknown keys are dropped. The id is 4 even where a case asks for unit 7 or 5: the
// output must come from the reply and not from the identifier on the command line.
inline const std::string kUnitReply = R"({"id": 4, "name": "Litre", "type": "volume", "custom": true})";
// One unit at the outermost indentation, ending in a line break. It serves as the whole output of
// get and create and as one element given to printedList for ls, so both uses depend on this form.
inline const std::string kUnitPrinted = "{\n  \"id\": 4,\n  \"name\": \"Litre\",\n  \"type\": \"volume\"\n}\n";

// The word after the list alias is accepted and leaves no trace in the request. The 401 case sends
// an empty body, so its message can only come from the status. In the decoding case the string "3"
// stands where a number is needed: one bad permission fails the whole listing, stdout stays empty
// and the error quotes the body as received.
inline std::vector<Case> roleListCases() {
    return {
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
}

// The cases fix how the identifier is chosen. A flag that is not zero wins: --unit-id=7 with
// argument 9 asks for /api/unit/7. Zero counts as not given, so --unit-id=0 with argument 5 asks
// for /api/unit/5, but -4 is not zero and goes into the path. The argument is parsed and written
// anew, which turns +007 into 7. In the listing, a unit without a type prints an empty string,
// unlike the null that a role without permissions gets.
inline std::vector<Case> unitListAndGetCases() {
    return {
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
}

inline std::vector<Case> unitCreateCases() {
    return {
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
}

// Success prints nothing, even when the reply has a body such as {}. The flag wins here too:
// --unit-id=4 with argument 8 deletes unit 4. An argument of 4x is refused as a whole; reading
// only its leading digit would delete unit 4. These errors name the path with a leading slash,
// unlike those of unit get, and the texts must keep that difference. A missing identifier is
// reported before the configuration is read, while a valid one without a configuration gives the
// configuration error.
inline std::vector<Case> unitDeleteCases() {
    return {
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
}

}  // namespace zem::e2e
