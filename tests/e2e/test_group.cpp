// The group commands: paging of the listing, the bulk senders and their checks, with the exact
// requests they send.

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "cases.hpp"

namespace zem::e2e {
namespace {


// Builds the GET stub for one page of the listing. The query is spelled exactly as pageRequests
// spells it, index first and then size, so pageReply(2, 30, ...) answers
// "pageIndex=2&pageSize=30". The size is an int, so a text such as "050" cannot be expressed here
// and that case builds its Stub by hand. Error replies do the same because no status can be
// passed.
Stub pageReply(int index, int size, std::string body) {
    // The designated initializers have to follow the order in which Stub declares its members.
    // Members that are not named, such as status, keep Stub's defaults.
    return Stub{.method = "GET",
                .path = "/api/groups",
                .query = "pageIndex=" + std::to_string(index) + "&pageSize=" + std::to_string(size),
                .body = std::move(body)};
}

// A group as the server sends it: an extra key, a missing key, a null, texts with HTML characters.
const std::string kGroupReply =
    R"({"id": 3, "name": "A & B <x>", "description": "Night shift", "createdAt": "2021-03-04T10:00:00.123456Z",)"
    R"( "createdBy": 7, "createdByUserName": "admin & co", "updatedAt": "2021-03-05T08:00:00+02:00",)"
    R"( "updatedBy": null, "numOfUser": 12, "archived": false, "extra": [1]})";
const std::string kGroupPrinted = R"({
  "id": 3,
  "name": "A & B <x>",
  "description": "Night shift",
  "createdAt": "2021-03-04T10:00:00.123456Z",
  "createdBy": 7,
  "createdByUserName": "admin \u0026 co",
  "updatedAt": "2021-03-05T08:00:00+02:00",
  "updatedBy": null,
  "updatedByUserName": null,
  "numOfUser": 12,
  "archived": false
}
)";

// The smallest group reply for `id`, and how it prints.
std::string groupReply(int id) { return R"({"id":)" + std::to_string(id) + R"(,"name":"g)" + std::to_string(id) + "\"}"; }
// The counterpart of groupReply, which sends only id and name, so this text pins what each absent
// key becomes. The description and both timestamps print as empty strings, the user ids and user
// names as null, numOfUser as 0 and archived as false. The key order has to stay the same as in
// kGroupPrinted.
std::string groupPrinted(int id) {
    return "{\n  \"id\": " + std::to_string(id) + ",\n  \"name\": \"g" + std::to_string(id) +
           "\",\n  \"description\": \"\",\n  \"createdAt\": \"\",\n  \"createdBy\": null,\n"
           "  \"createdByUserName\": null,\n  \"updatedAt\": \"\",\n  \"updatedBy\": null,\n"
           "  \"updatedByUserName\": null,\n  \"numOfUser\": 0,\n  \"archived\": false\n}\n";
}

// A page envelope holding the groups `first` .. `first + count - 1`.
std::string envelope(int index, int size, int first, int count) {
    // The index and size are only written into the envelope and never compared with count. Callers
    // rely on that: a short last page is envelope(2, 200, 401, 50), holding groups 401 to 450, and
    // a server that answers the wrong page is an envelope whose index differs from the one in its
    // stub.
    std::string items;
    // The comma goes in front of each group except the first, recognised by items still being
    // empty. A count of 0 leaves items empty and gives "items":[].
    for (int id = first; id < first + count; ++id) items += (items.empty() ? "" : ",") + groupReply(id);
    return R"({"pageIndex":)" + std::to_string(index) + R"(,"pageSize":)" + std::to_string(size) + R"(,"items":[)" +
           items + "]}";
}

// The expected listing for groups sent by groupReply. It knows nothing of pages: printedGroups(1,
// 450) is one single list although the groups arrive in three replies, which is how the tests
// require the pages to be merged.
std::string printedGroups(int first, int count) {
    std::vector<std::string> printed;
    for (int id = first; id < first + count; ++id) printed.push_back(groupPrinted(id));
    return printedList(printed);
}

// A page of `count` full groups and then `tail`: over a megabyte for some thousands.
std::string largePage(int count, const std::string& tail) {
    // One kGroupReply is about 266 bytes, so 4500 of them with their commas come to roughly 1.2
    // million bytes. Shortening that text or lowering the count could drop the page below the
    // megabyte that the case names promise.
    std::string items;
    // Every group is the same text with id 3, so the expected output is simply kGroupPrinted
    // repeated count times.
    for (int i = 0; i < count; ++i) items += (i ? "," : "") + kGroupReply;
    // The tail follows the last group directly, so it has to bring its own leading comma, as in
    // ,{"id":"5"}. It is not counted in pageSize. An empty tail leaves a well-formed page.
    return R"({"pageIndex":0,"pageSize":)" + std::to_string(count) + R"(,"items":[)" + items + tail + "]}";
}

// The lines --ndjson --fields=id prints for the groups `first` .. `first + count - 1`.
std::string ndjsonIds(int first, int count) {
    // Unlike the normal listing there are no brackets, no commas between groups and no spaces
    // inside the objects. Each line ends in a newline, the last one included, so the text for
    // groups 1 and 2 is {"id":1} and {"id":2} on two finished lines.
    std::string lines;
    for (int id = first; id < first + count; ++id) lines += R"({"id":)" + std::to_string(id) + "}\n";
    return lines;
}

// The requests a listing is expected to send when it starts at index 0, in order. The number of
// pages counts requests sent, not pages accepted: a run that fails on its second page still needs
// pageRequests(2, 200). A listing that starts elsewhere spells its request out in the case.
std::vector<Want> pageRequests(int pages, int size) {
    std::vector<Want> out;
    // Only method, path and query are given. The fourth member of Want, the body used by the
    // PATCH, POST and DELETE cases below, stays at its default for a GET.
    for (int i = 0; i < pages; ++i)
        out.push_back({"GET", "/api/groups", "pageIndex=" + std::to_string(i) + "&pageSize=" + std::to_string(size)});
    return out;
}

// Listings with a page size above zero, which fetch a single page and honour --page-index. Sizes
// of 0, -1 and "all" switch to fetching everything and are covered by FetchAllPages.
TEST(GroupLs, OnePage) {
    // The cases refused for their flags have neither stubs nor requests, since a negative index or
    // a size that is no number has to stop the command before it talks to the server. When a reply
    // does not decode, the error repeats the whole body, even one over a megabyte. In that large
    // case 4500 good groups come before the bad one and stdout still stays empty, so the page must
    // be decoded completely before anything is printed.
    const std::vector<Case> cases = {
        {.name = "default page of 100 from index 0, items only",
         .args = {"group", "ls"},
         .stubs = {pageReply(0, 100, R"({"pageIndex":0,"pageSize":100,"items":[)" + kGroupReply + "," +
                                         groupReply(4) + "]}")},
         .out = printedList({kGroupPrinted, groupPrinted(4)}),
         .requests = pageRequests(1, 100)},
        {.name = "size and index as given",
         .args = {"group", "ls", "--page-size=30", "--page-index=2"},
         .stubs = {pageReply(2, 30, R"({"pageIndex":2,"pageSize":30,"items":[]})")},
         .out = "[]\n",
         .requests = {{"GET", "/api/groups", "pageIndex=2&pageSize=30"}}},
        {.name = "the size text is sent as typed",
         .args = {"group", "ls", "--page-size=050"},
         .stubs = {Stub{.method = "GET", .path = "/api/groups", .body = envelope(0, 50, 1, 1)}},
         .out = printedGroups(1, 1),
         .requests = {{"GET", "/api/groups", "pageIndex=0&pageSize=050"}}},
        {.name = "negative index with a size",
         .args = {"group", "ls", "--page-size=30", "--page-index=-2"},
         .err = "pageIndex needs to be a positive integer\n",
         .status = 1},
        {.name = "negative index with the default size",
         .args = {"group", "ls", "--page-index=-1"},
         .err = "pageIndex needs to be a positive integer\n",
         .status = 1},
        {.name = "size that is no number",
         .args = {"group", "ls", "--page-size=abc"},
         .err = "Flag page-size is not a valid integer: abc\n",
         .status = 1},
        {.name = "a negative member count does not decode",
         .args = {"group", "ls"},
         .stubs = {pageReply(0, 100, R"({"items":[{"id":1,"numOfUser":-1}]})")},
         .err = "Error parsing response from server: <*>\nOriginal response: {\"items\":[{\"id\":1,\"numOfUser\":-1}]}\n",
         .status = 1,
         .requests = pageRequests(1, 100)},
        {.name = "a page of more than a megabyte prints the same",
         .args = {"group", "ls", "--page-size=4500"},
         .stubs = {pageReply(0, 4500, largePage(4500, ""))},
         .out = printedList(std::vector<std::string>(4500, kGroupPrinted)),
         .requests = pageRequests(1, 4500)},
        {.name = "a page of more than a megabyte with its last group bad prints nothing",
         .args = {"group", "ls", "--page-size=4500"},
         .stubs = {pageReply(0, 4500, largePage(4500, R"(,{"id":"5"})"))},
         .err = "Error parsing response from server: <*>\nOriginal response: " + largePage(4500, R"(,{"id":"5"})") + "\n",
         .status = 1,
         .requests = pageRequests(1, 4500)},
        {.name = "server error",
         .args = {"group", "ls"},
         .stubs = {Stub{.method = "GET", .path = "/api/groups", .status = 500, .body = "boom"}},
         .err = "Error running GET api/groups: The server returned the following error: boom\n"
                "Request url: {url}/api/groups?pageIndex=0&pageSize=100\n",
         .status = 1,
         .requests = pageRequests(1, 100)},
        {.name = "unconfigured",
         .args = {"group", "ls"},
         .err = kNotConfigured,
         .status = 1,
         .configured = false},
    };
    // The whole table is one gtest test, so a filter can select GroupLs.OnePage but not a single
    // case. The case name is what tells them apart.
    for (const auto& c : cases) runCase(c);
}

// Each run pauses half a second after every page it fetches.
TEST(GroupLs, FetchAllPages) {
    // Pages are asked for in 200s until one holds fewer than 200 groups. With 450 groups the third
    // page has 50 and ends the run; with 400 the second page is still full, so a third, empty one
    // has to be fetched. A reply with no "items" key counts as empty. The index is -1 in one case
    // and is not refused as it is in OnePage. Normal output is held back until the last page is
    // in, whereas --ndjson writes as pages arrive, so its first 200 lines survive a later error.
    const std::vector<Case> cases = {
        {.name = "450 groups: pages of 200, 200 and 50",
         .args = {"group", "ls", "--page-size=all"},
         .stubs = {pageReply(0, 200, envelope(0, 200, 1, 200)), pageReply(1, 200, envelope(1, 200, 201, 200)),
                   pageReply(2, 200, envelope(2, 200, 401, 50))},
         .out = printedGroups(1, 450),
         .requests = pageRequests(3, 200),
         .connections = 1},
        {.name = "400 groups: a last empty page; the index is ignored",
         .args = {"group", "ls", "--page-size=-1", "--page-index=-1"},
         .stubs = {pageReply(0, 200, envelope(0, 200, 1, 200)), pageReply(1, 200, envelope(1, 200, 201, 200)),
                   pageReply(2, 200, R"({"pageIndex":2,"pageSize":200,"items":[]})")},
         .out = printedGroups(1, 400),
         .requests = pageRequests(3, 200)},
        {.name = "nothing at all prints an empty list",
         .args = {"group", "ls", "--page-size=0"},
         .stubs = {pageReply(0, 200, R"({"pageIndex":0,"pageSize":200})")},
         .out = "[]\n",
         .requests = pageRequests(1, 200)},
        {.name = "a failing page prints nothing of the pages before",
         .args = {"group", "ls", "--page-size=all"},
         .stubs = {pageReply(0, 200, envelope(0, 200, 1, 200)),
                   Stub{.method = "GET", .path = "/api/groups", .status = 503, .body = "busy"}},
         .err = "Error running GET api/groups: The server returned the following error: busy\n"
                "Request url: {url}/api/groups?pageIndex=1&pageSize=200\n",
         .status = 1,
         .requests = pageRequests(2, 200)},
        // A server that ignores pageIndex answers page 0 again: without the check the loop
        // would fetch the same full page for ever.
        {.name = "a server that answers another page ends the run, nothing printed",
         .args = {"group", "ls", "--page-size=all"},
         .stubs = {pageReply(0, 200, envelope(0, 200, 1, 200)), pageReply(1, 200, envelope(0, 200, 1, 200))},
         .err = "Error fetching page index 1: the server answered with page index 0\n",
         .status = 1,
         .requests = pageRequests(2, 200)},
        {.name = "the same under detailed exit codes",
         .args = {"group", "ls", "--page-size=all", "--exit-codes=detailed"},
         .stubs = {pageReply(0, 200, envelope(0, 200, 1, 200)), pageReply(1, 200, envelope(0, 200, 1, 200))},
         .err = "Error fetching page index 1: the server answered with page index 0\n",
         .status = 1,
         .requests = pageRequests(2, 200)},
        {.name = "with --ndjson the lines of the pages before stay",
         .args = {"group", "ls", "--page-size=all", "--ndjson", "--fields=id"},
         .stubs = {pageReply(0, 200, envelope(0, 200, 1, 200)), pageReply(1, 200, envelope(7, 200, 1, 200))},
         .out = ndjsonIds(1, 200),
         .err = "Error fetching page index 1: the server answered with page index 7\n",
         .status = 1,
         .requests = pageRequests(2, 200)},
    };
    // The wrong-page cases stub index 1 with an envelope that says 0 or 7, so any index other than
    // the requested one must end the run, not just a repeat of page 0. The exit status stays 1
    // with --exit-codes=detailed too. Connections is set in the first case, where three requests
    // have to share one connection.
    for (const auto& c : cases) runCase(c);
}

// Get and update find their group in the same way: a --group-id other than 0 wins, otherwise the
// argument is used, and having neither is an error. The argument has to fit a signed 32-bit
// integer, so 2147483648, one more than the largest value, fails with the same message as "x1".
TEST(Group, GetAndUpdate) {
    const std::vector<Case> cases = {
        {.name = "get by argument",
         .args = {"group", "get", "5"},
         .stubs = {reply("GET", "/api/groups/5", 200, kGroupReply)},
         .out = kGroupPrinted,
         .requests = {{"GET", "/api/groups/5"}}},
        {.name = "the flag wins over the argument",
         .args = {"group", "get", "--group-id=5", "9"},
         .stubs = {reply("GET", "/api/groups/5", 200, groupReply(5))},
         .out = groupPrinted(5),
         .requests = {{"GET", "/api/groups/5"}}},
        {.name = "a zero flag falls back to the argument",
         .args = {"group", "get", "--group-id=0", "6"},
         .stubs = {reply("GET", "/api/groups/6", 200, groupReply(6))},
         .out = groupPrinted(6),
         .requests = {{"GET", "/api/groups/6"}}},
        {.name = "get without an id",
         .args = {"group", "get"},
         .err = "No group-id specified\n",
         .status = 1},
        {.name = "get with an argument that is no number",
         .args = {"group", "get", "x1"},
         .err = "Cannot parse group-id\n",
         .status = 1},
        {.name = "get with an id beyond 32 bits",
         .args = {"group", "get", "2147483648"},
         .err = "Cannot parse group-id\n",
         .status = 1},
        {.name = "get of a missing group",
         .args = {"group", "get", "--group-id=77"},
         .stubs = {reply("GET", "/api/groups/77", 404, "nope")},
         .err = "Error running GET api/groups/77: Requested resource not found. Original error: nope\n"
                "Request url: {url}/api/groups/77\n",
         .status = 1,
         .requests = {{"GET", "/api/groups/77"}}},
        {.name = "update the name",
         .args = {"group", "update", "3", "--name=Night"},
         .stubs = {reply("PATCH", "/api/groups/3", 200, kGroupReply)},
         .out = kGroupPrinted,
         .requests = {{"PATCH", "/api/groups/3", "", R"({"name":"Night"})"}}},
        {.name = "update both, keys ascending, html escaped",
         .args = {"group", "update", "--group-id=3", "--name=N", "--description=d & <e>"},
         .stubs = {reply("PATCH", "/api/groups/3", 200, groupReply(3))},
         .out = groupPrinted(3),
         .requests = {{"PATCH", "/api/groups/3", "", R"({"description":"d \u0026 \u003ce\u003e","name":"N"})"}}},
        {.name = "update without flags sends an empty object",
         .args = {"group", "update", "3"},
         .stubs = {reply("PATCH", "/api/groups/3", 200, groupReply(3))},
         .out = groupPrinted(3),
         .requests = {{"PATCH", "/api/groups/3", "", "{}"}}},
        {.name = "update without an id, before the configuration is read",
         .args = {"group", "update", "--name=x"},
         .err = "No group-id specified\n",
         .status = 1,
         .configured = false},
        {.name = "update failure",
         .args = {"group", "update", "3", "--name=x"},
         .stubs = {reply("PATCH", "/api/groups/3", 409, "name taken")},
         .err = "Error occurred while updating group information: The server returned the following error: "
                "name taken\nRequest url: {url}/api/groups/3\n",
         .status = 1,
         .requests = {{"PATCH", "/api/groups/3", "", R"({"name":"x"})"}}},
        {.name = "update with two arguments",
         .args = {"group", "update", "3", "4"},
         .err = usageError("accepts at most 1 arg(s), received 2"),
         .status = 1},
    };
    // Status 404 is worded as a missing resource with the server's text behind it, while 409 uses
    // the general server error wording. Get names the request that failed, update describes the
    // operation, and both add the request url on a second line.
    for (const auto& c : cases) runCase(c);
}

// Both commands send a PATCH to /api/groups and differ only in the body key, archiveGroupIds or
// unarchiveGroupIds. The exact body in requests is therefore what would catch the two being
// swapped.
TEST(Group, ArchiveAndUnarchive) {
    // Ids may be separated by commas or given by repeating the flag, and both forms end up in one
    // list. A single id below 1 refuses the whole list, so 4 followed by 0 sends nothing, not even
    // the 4. Success depends on the status alone: a body of {"ignored":true} and an empty 204 are
    // both accepted. The success message is expected on stderr and stdout stays empty.
    const std::vector<Case> cases = {
        {.name = "archive",
         .args = {"group", "archive", "--group-ids=4,5"},
         .stubs = {reply("PATCH", "/api/groups", 200, R"({"ignored":true})")},
         .err = "Successfully archived groups\n",
         .requests = {{"PATCH", "/api/groups", "", R"({"archiveGroupIds":[4,5]})"}}},
        {.name = "archive refuses 0 before any request or configuration",
         .args = {"group", "archive", "--group-ids=4", "--group-ids=0"},
         .err = "Group IDs must be positive\n",
         .status = 1,
         .configured = false},
        {.name = "archive failure",
         .args = {"group", "archive", "--group-ids=4"},
         .stubs = {reply("PATCH", "/api/groups", 500, "boom")},
         .err = "Error occurred while archived groups: The server returned the following error: boom\n"
                "Request url: {url}/api/groups\n",
         .status = 1,
         .requests = {{"PATCH", "/api/groups", "", R"({"archiveGroupIds":[4]})"}}},
        {.name = "archive needs the ids",
         .args = {"group", "archive"},
         .err = usageError("required flag(s) \"group-ids\" not set"),
         .status = 1},
        {.name = "unarchive",
         .args = {"group", "unarchive", "--group-ids=7"},
         .stubs = {reply("PATCH", "/api/groups", 204, "")},
         .err = "Successfully un-archived groups\n",
         .requests = {{"PATCH", "/api/groups", "", R"({"unarchiveGroupIds":[7]})"}}},
        {.name = "unarchive refuses a negative id",
         .args = {"group", "unarchive", "--group-ids=7,-1"},
         .err = "Group IDs must be positive\n",
         .status = 1},
        {.name = "unarchive failure",
         .args = {"group", "unarchive", "--group-ids=7"},
         .stubs = {reply("PATCH", "/api/groups", 403, "admins only")},
         .err = "Error occurred while un-archived groups: No permissions for this request. Original error: "
                "admins only\nRequest url: {url}/api/groups\n",
         .status = 1,
         .requests = {{"PATCH", "/api/groups", "", R"({"unarchiveGroupIds":[7]})"}}},
        {.name = "unarchive unconfigured",
         .args = {"group", "unarchive", "--group-ids=7"},
         .err = kNotConfigured,
         .status = 1,
         .configured = false},
    };
    // Unarchive with the valid id 7 and no configuration gets as far as the configuration error,
    // while archive with an id of 0 stops earlier at the id check. Together the two cases fix the
    // order of those checks.
    for (const auto& c : cases) runCase(c);
}

// Add and remove post to the same path, /api/groups/<id>/user, so only attachUserIds or
// removeUserIds in the body says which one is meant. As with get and update, the group may come
// from the argument or from --group-id.
TEST(Group, UsersAndDelete) {
    // The checks have an order that the messages reveal. A missing --user-ids is a usage error
    // even when the group is given; next comes the group id, so --user-ids=0 without a group
    // reports the group; the user ids are looked at last. User ids below 1 are refused for add and
    // remove alike.
    const std::vector<Case> cases = {
        {.name = "add users by argument",
         .args = {"group", "add", "7", "--user-ids=1,2"},
         .stubs = {reply("POST", "/api/groups/7/user", 200, "{}")},
         .err = "Successfully add users to group\n",
         .requests = {{"POST", "/api/groups/7/user", "", R"({"attachUserIds":[1,2]})"}}},
        {.name = "add users by flag",
         .args = {"group", "add", "--group-id=8", "--user-ids=3"},
         .stubs = {reply("POST", "/api/groups/8/user", 201, "")},
         .err = "Successfully add users to group\n",
         .requests = {{"POST", "/api/groups/8/user", "", R"({"attachUserIds":[3]})"}}},
        {.name = "add refuses 0 as a user id",
         .args = {"group", "add", "7", "--user-ids=1,0"},
         .err = "User IDs must be positive\n",
         .status = 1},
        {.name = "add asks for the group first",
         .args = {"group", "add", "--user-ids=0"},
         .err = "No group-id specified\n",
         .status = 1},
        {.name = "add needs the user ids",
         .args = {"group", "add", "7"},
         .err = usageError("required flag(s) \"user-ids\" not set"),
         .status = 1},
        {.name = "add failure",
         .args = {"group", "add", "7", "--user-ids=1"},
         .stubs = {reply("POST", "/api/groups/7/user", 404, "no group 7")},
         .err = "Error occurred while add users to group: Requested resource not found. Original error: no group 7\n"
                "Request url: {url}/api/groups/7/user\n",
         .status = 1,
         .requests = {{"POST", "/api/groups/7/user", "", R"({"attachUserIds":[1]})"}}},
        {.name = "remove users uses the same endpoint",
         .args = {"group", "remove", "7", "--user-ids=3", "--user-ids=4"},
         .stubs = {reply("POST", "/api/groups/7/user", 200, "")},
         .err = "Successfully remove users from group\n",
         .requests = {{"POST", "/api/groups/7/user", "", R"({"removeUserIds":[3,4]})"}}},
        {.name = "remove refuses a negative user id",
         .args = {"group", "remove", "--group-id=7", "--user-ids=-3"},
         .err = "User IDs must be positive\n",
         .status = 1},
        {.name = "remove failure",
         .args = {"group", "remove", "7", "--user-ids=3"},
         .stubs = {reply("POST", "/api/groups/7/user", 500, "boom")},
         .err = "Error occurred while remove users from group: The server returned the following error: boom\n"
                "Request url: {url}/api/groups/7/user\n",
         .status = 1,
         .requests = {{"POST", "/api/groups/7/user", "", R"({"removeUserIds":[3]})"}}},
        {.name = "delete sends its ids unchecked in a body, with the trailing slash",
         .args = {"group", "delete", "--group-ids=0"},
         .stubs = {reply("DELETE", "/api/groups/", 204, "")},
         .err = "Successfully deleted groups\n",
         .requests = {{"DELETE", "/api/groups/", "", R"({"groupIds":[0]})"}}},
        {.name = "delete failure",
         .args = {"group", "delete", "--group-ids=4,5"},
         .stubs = {reply("DELETE", "/api/groups/", 404, "gone")},
         .err = "Error occurred while deleting groups: Requested resource not found. Original error: gone\n"
                "Request url: {url}/api/groups/\n",
         .status = 1,
         .requests = {{"DELETE", "/api/groups/", "", R"({"groupIds":[4,5]})"}}},
        {.name = "delete needs the ids",
         .args = {"group", "delete"},
         .err = usageError("required flag(s) \"group-ids\" not set"),
         .status = 1},
    };
    // Delete differs from archive in two ways that are easy to lose when sharing code: an id of 0
    // is passed on to the server, and the path ends in a slash where the PATCH path does not.
    for (const auto& c : cases) runCase(c);
}

// Written out by hand instead of as a table case because it looks at request headers, which the
// cases above do not list. Delete is a useful command for this, being a DELETE that carries a JSON
// body and so needs a Content-Type as well.
TEST(Group, DeleteWithBodyCarriesTheFixedHeaders) {
    StubServer server;
    server.reply("DELETE", "/api/groups/", 204, "");
    Sandbox box;
    // The token given here has to come back in the Authorization header behind "Bearer ", which
    // shows that the header is built from the configuration.
    box.configure(server, "grp-token");
    EXPECT_EQ(box.run({"group", "delete", "--group-ids=1"}).status, 0);
    auto got = server.requests();
    // ASSERT rather than EXPECT, because the checks below read got[0] and must not run if no
    // request arrived. It also fails if the command sent more than one.
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].header("Authorization"), "Bearer grp-token");
    EXPECT_EQ(got[0].header("User-Agent"), kUserAgent);
    EXPECT_EQ(got[0].header("Content-Type"), "application/json");
    EXPECT_EQ(got[0].body, R"({"groupIds":[1]})");
    server.verify();
}

// The expected texts repeat the wording of the help, so a changed description has to be changed
// here as well. A flag that takes one id is shown as "int", and one that takes a list as "ints".
TEST(Group, HelpNamesEveryFlag) {
    expectHelp({"group", "get"}, {"Get group by ID", "zem group get [group-id] [flags]", "--group-id int The ID of the group"});
    expectHelp({"group", "update"}, {"Updates the name or description of a group. Returns the updated group.",
                                     "zem group update [group-id] [flags]", "--group-id int The ID of the group",
                                     "--name string Name of the group",
                                     "--description string Description of the group"});
    expectHelp({"group", "archive"},
               {"Archive groups", "--group-ids ints Archive groups which belong to the specified group IDs"});
    expectHelp({"group", "unarchive"},
               {"Unarchive groups", "--group-ids ints Unarchive groups which belong to the specified group IDs"});
    // For add and remove the help calls --group-id required, though the cases above also accept
    // the group as an argument. Get and update have the same flag without that remark, so the
    // description cannot be shared by all four commands.
    expectHelp({"group", "add"}, {"Add users to group", "--group-id int The ID of the group (required)",
                                  "--user-ids ints Add users to group that belong to the specified user IDs"});
    expectHelp({"group", "remove"}, {"Remove users from group", "--group-id int The ID of the group (required)",
                                     "--user-ids ints Remove users from group which belong to the specified user IDs"});
    expectHelp({"group", "delete"}, {"Delete groups", "--group-ids ints Delete groups with the specified group IDs"});
}

}  // namespace
}  // namespace zem::e2e
