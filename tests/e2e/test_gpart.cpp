// The gpart commands: listing, the edit body of create and update, the image upload after
// creation, image replacement, deletion and classifier entries.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cases.hpp"

namespace zem::e2e {
namespace {

// Begins with a slash, as the stubs and expected requests need it. The messages for a failed
// delete and a failed read print the path without that slash and spell it out as literals, so a
// change here has to be made there too.
const std::string kPath = "/api/global-part";

// A part as the server sends it, with HTML characters in its key.
const std::string kPartReply =
    R"({"id": 31, "customId": "C-1", "key": "Bolt & <Nut>", "categoryId": 7, "hasImage": false,)"
    R"( "createdAt": "2018-10-04T10:35:52.98456Z", "createdBy": 2, "createdByUserName": "Al",)"
    R"( "updatedAt": "2019-07-23T13:10:11+02:00", "updatedBy": null, "localeCode": "de", "weight": 3})";
// How every command but create prints it: the plain key unescaped.
const std::string kPartPrinted = R"({
  "id": 31,
  "customId": "C-1",
  "key": "Bolt & <Nut>",
  "categoryId": 7,
  "hasImage": false,
  "createdAt": "2018-10-04T10:35:52.984Z",
  "createdBy": 2,
  "createdByUserName": "Al",
  "updatedAt": "2019-07-23T11:10:11.000Z",
  "updatedBy": null,
  "updatedByUserName": null,
  "localeCode": "de"
}
)";

// How create prints it: escaped throughout; `hasImage` as the upload left it.
std::string createdPrinted(bool hasImage) {
    return std::string(R"({
  "id": 31,
  "customId": "C-1",
  "key": "Bolt \u0026 \u003cNut\u003e",
  "categoryId": 7,
  "hasImage": )") + (hasImage ? "true" : "false") + R"(,
  "createdAt": "2018-10-04T10:35:52.984Z",
  "createdBy": 2,
  "createdByUserName": "Al",
  "updatedAt": "2019-07-23T11:10:11.000Z",
  "updatedBy": null,
  "updatedByUserName": null,
  "localeCode": "de"
}
)";
}

// The plain list expects an empty query, so asking without a language must not send a blank lang.
// Delete is silent on success: its case expects no text in out or err and just the one request.
TEST(GPart, ListAndDelete) {
    // One part with the text "7" as its category makes the whole list fail: nothing is printed to
    // out, and the message quotes the reply as received. The argument 031 keeps its leading zero
    // in the request and in the message, which shows that it is never turned into a number on the
    // way.
    const std::vector<Case> cases = {
        {.name = "list",
         .args = {"gpart", "ls"},
         .stubs = {Stub{.method = "GET", .path = kPath, .query = "", .body = "[" + kPartReply + "]"}},
         .out = printedList({kPartPrinted}),
         .requests = {{"GET", kPath}}},
        {.name = "list in a language",
         .args = {"gpart", "list", "--lang=de"},
         .stubs = {Stub{.method = "GET", .path = kPath, .query = "lang=de", .body = "[]"}},
         .out = "[]\n",
         .requests = {{"GET", kPath, "lang=de"}}},
        {.name = "list takes no arguments",
         .args = {"gpart", "ls", "1"},
         .err = usageError("unknown command \"1\" for \"zem gpart ls\""),
         .status = 1},
        {.name = "a category that is no integer fails to decode",
         .args = {"gpart", "ls"},
         .stubs = {reply("GET", kPath, 200, R"([{"categoryId":"7"}])")},
         .err = "Error parsing response from server: <*>\nOriginal response: [{\"categoryId\":\"7\"}]\n",
         .status = 1,
         .requests = {{"GET", kPath}}},
        {.name = "delete prints nothing",
         .args = {"gpart", "delete", "31"},
         .stubs = {reply("DELETE", kPath + "/31", 204, "")},
         .requests = {{"DELETE", kPath + "/31"}}},
        {.name = "delete failure names the path as typed",
         .args = {"gpart", "delete", "031"},
         .stubs = {reply("DELETE", kPath + "/031", 404, "gone")},
         .err = "Error running DELETE api/global-part/031: Requested resource not found. Original error: gone\n"
                "Request url: {url}" + kPath + "/031\n",
         .status = 1,
         .requests = {{"DELETE", kPath + "/031"}}},
        {.name = "delete needs exactly one argument",
         .args = {"gpart", "delete"},
         .err = usageError("accepts 1 arg(s), received 0"),
         .status = 1},
    };
    for (const auto& c : cases) runCase(c);
}

// Follows how the flags become the JSON body. The category has three outcomes: left at its default
// of -1 it is omitted, 0 is sent as null, and another number is sent unchanged, so 7 gives 7 and
// -5 gives -5. A body from stdin replaces the one built from flags completely, though the key flag
// must still be present for the command to start.
TEST(GPart, CreateBodies) {
    // Read together, the cases fix the order of the steps. A missing --key is a usage error; then
    // the configuration is read, which is why an empty key without one reports the configuration;
    // then the empty key is refused; then the part is posted and its reply decoded. The image file
    // is opened last: bolt.png is not supplied in the creation failure, yet only the server's
    // refusal is reported. Body keys are sorted, so categoryId comes first even though --key was
    // typed first.
    const std::vector<Case> cases = {
        {.name = "key alone; printed with escaping",
         .args = {"gpart", "create", "-k", "Bolt"},
         .stubs = {reply("POST", kPath, 201, kPartReply)},
         .out = createdPrinted(false),
         .requests = {{"POST", kPath, "", R"({"key":"Bolt"})"}}},
        {.name = "category 0 removes it",
         .args = {"gpart", "new", "-k", "Bolt", "-c", "0"},
         .stubs = {reply("POST", kPath, 200, kPartReply)},
         .out = createdPrinted(false),
         .requests = {{"POST", kPath, "", R"({"categoryId":null,"key":"Bolt"})"}}},
        {.name = "every flag, keys ascending, in a language",
         .args = {"gpart", "create", "--key=A&B", "-c", "7", "--custom-id=C-1", "-l", "de"},
         .stubs = {Stub{.method = "POST", .path = kPath, .query = "lang=de", .body = kPartReply}},
         .out = createdPrinted(false),
         .requests = {{"POST", kPath, "lang=de", R"({"categoryId":7,"customId":"C-1","key":"A\u0026B"})"}}},
        {.name = "a negative category other than -1 is sent as given",
         .args = {"gpart", "create", "-k", "x", "-c", "-5"},
         .stubs = {reply("POST", kPath, 200, kPartReply)},
         .out = createdPrinted(false),
         .requests = {{"POST", kPath, "", R"({"categoryId":-5,"key":"x"})"}}},
        {.name = "a piped body is sent unchanged; -k is demanded but not used",
         .args = {"gpart", "create", "-k", "x"},
         .stdinFile = "{\"key\": \"Piped\"}",
         .stubs = {reply("POST", kPath, 200, kPartReply)},
         .out = createdPrinted(false),
         .requests = {{"POST", kPath, "", "{\"key\": \"Piped\"}"}}},
        {.name = "an empty key",
         .args = {"gpart", "create", "--key="},
         .err = "No key for global part specified\n",
         .status = 1},
        {.name = "the key is required",
         .args = {"gpart", "create", "-c", "1"},
         .err = usageError("required flag(s) \"key\" not set"),
         .status = 1},
        {.name = "the configuration is read first",
         .args = {"gpart", "create", "--key="},
         .err = kNotConfigured,
         .status = 1,
         .configured = false},
        {.name = "creation failure",
         .args = {"gpart", "create", "-k", "Bolt", "-f", "bolt.png"},
         .stubs = {reply("POST", kPath, 409, "key taken")},
         .err = "Error creating media: The server returned the following error: key taken\n"
                "Request url: {url}" + kPath + "\n",
         .status = 1,
         .requests = {{"POST", kPath, "", R"({"key":"Bolt"})"}}},
        {.name = "a reply that does not decode",
         .args = {"gpart", "create", "-k", "Bolt"},
         .stubs = {reply("POST", kPath, 200, R"({"id":"31"})")},
         .err = "Error parsing response from server: <*>\nOriginal response: {\"id\":\"31\"}\n",
         .status = 1,
         .requests = {{"POST", kPath, "", R"({"key":"Bolt"})"}}},
        {.name = "create takes no arguments",
         .args = {"gpart", "create", "-k", "Bolt", "extra"},
         .err = usageError("unknown command \"extra\" for \"zem gpart create\""),
         .status = 1},
        {.name = "an image that cannot be read leaves the part created",
         .args = {"gpart", "create", "-k", "Bolt", "-f", "missing.png"},
         .stubs = {reply("POST", kPath, 200, kPartReply)},
         .err = "Error uploading image file: error reading file: open missing.png: no such file or directory\n",
         .status = 1,
         .requests = {{"POST", kPath, "", R"({"key":"Bolt"})"}}},
    };
    // The stubs for a missing image still include the POST, so the error that this case expects
    // comes after the part exists on the server, with no request to remove it again.
    for (const auto& c : cases) runCase(c);
}

// Creating with an image takes two requests, and the second depends on the first: the id 31 in the
// decoded reply gives the path /31/image for the PUT. The order can therefore not be swapped, and
// no upload is possible if the reply fails to decode.
TEST(GPart, CreateWithImage) {
    // The length is given because the content has a NUL in seventh place; without it the string
    // would end after six bytes and the test would no longer cover a NUL. The hex escape stops
    // before the P, which is no hex digit. The line endings would show any text conversion.
    const std::string image("\x89PNG\r\n\0\n", 8);
    // The first case passes a language, and only the POST carries it; the image request must have
    // an empty query. The PUT answers with text that is not JSON, so success also proves that its
    // body is not decoded. In the second case the refusal leaves out empty, so the new part is not
    // printed, and the expected requests end with the PUT.
    const std::vector<Case> cases = {
        {.name = "the image goes to the new part",
         .args = {"gpart", "create", "-k", "Bolt", "-f", "pics/bolt.png", "-l", "de"},
         .files = {{"pics/bolt.png", image}},
         .stubs = {reply("POST", kPath, 201, kPartReply), reply("PUT", kPath + "/31/image", 200, "not read")},
         .out = createdPrinted(true),
         .requests = {{"POST", kPath, "lang=de", R"({"key":"Bolt"})", {{"Content-Type", "application/json"}}},
                      upload("PUT", kPath + "/31/image", "", "pics/bolt.png", image)}},
        {.name = "the image refused",
         .args = {"gpart", "create", "-k", "Bolt", "-f", "bolt.txt"},
         .files = {{"bolt.txt", "text"}},
         .stubs = {reply("POST", kPath, 201, kPartReply), reply("PUT", kPath + "/31/image", 415, "not an image")},
         .err = "Error uploading image file: The server returned the following error: not an image\n"
                "Request url: {url}" + kPath + "/31/image\n",
         .status = 1,
         .requests = {{"POST", kPath, "", R"({"key":"Bolt"})"}, upload("PUT", kPath + "/31/image", "", "bolt.txt", "text")}},
    };
    for (const auto& c : cases) runCase(c);
}

// Update shares the flags of create but none of them is required, so with no flags it still sends
// a request, with the body {}. It prints with kPartPrinted, where the key stays unescaped, while
// create uses the escaped form for the very same reply.
TEST(GPart, Update) {
    // With a language the PATCH comes first and the activation second, both with the lang query,
    // and the first reply is the one printed: the activation answers with id 1 to make a mix-up
    // visible. A refused PATCH must stop the command, so its case expects no activation. The
    // activation failure gives no edit flags at all, which shows that a language alone still sends
    // the PATCH with {} before the POST. Its printed URL has the language twice, once in the path
    // and once in the query.
    const std::vector<Case> cases = {
        {.name = "no flags send an empty object; printed unescaped",
         .args = {"gpart", "update", "31"},
         .stubs = {reply("PATCH", kPath + "/31", 200, kPartReply)},
         .out = kPartPrinted,
         .requests = {{"PATCH", kPath + "/31", "", "{}"}}},
        {.name = "category 0 removes it",
         .args = {"gpart", "update", "31", "-c", "0"},
         .stubs = {reply("PATCH", kPath + "/31", 200, kPartReply)},
         .out = kPartPrinted,
         .requests = {{"PATCH", kPath + "/31", "", R"({"categoryId":null})"}}},
        {.name = "in a language: the update, then the activation; the update's reply is printed",
         .args = {"gpart", "update", "31", "-k", "Nut", "--custom-id=N", "-l", "de"},
         .stubs = {Stub{.method = "PATCH", .path = kPath + "/31", .query = "lang=de", .body = kPartReply},
                   Stub{.method = "POST", .path = kPath + "/31/lang/de", .query = "lang=de", .body = "{\"id\":1}"}},
         .out = kPartPrinted,
         .requests = {{"PATCH", kPath + "/31", "lang=de", R"({"customId":"N","key":"Nut"})"},
                      {"POST", kPath + "/31/lang/de", "lang=de"}}},
        {.name = "a piped body is sent unchanged",
         .args = {"gpart", "update", "31", "-k", "ignored"},
         .stdinFile = R"({"key":"P"})",
         .stubs = {reply("PATCH", kPath + "/31", 200, kPartReply)},
         .out = kPartPrinted,
         .requests = {{"PATCH", kPath + "/31", "", R"({"key":"P"})"}}},
        {.name = "update failure",
         .args = {"gpart", "update", "31", "-k", "x", "-l", "de"},
         .stubs = {Stub{.method = "PATCH", .path = kPath + "/31", .status = 500, .body = "boom"}},
         .err = "Error updating global part: The server returned the following error: boom\n"
                "Request url: {url}" + kPath + "/31?lang=de\n",
         .status = 1,
         .requests = {{"PATCH", kPath + "/31", "lang=de", R"({"key":"x"})"}}},
        {.name = "activation failure",
         .args = {"gpart", "update", "31", "-l", "xx"},
         .stubs = {reply("PATCH", kPath + "/31", 200, kPartReply), reply("POST", kPath + "/31/lang/xx", 400, "bad")},
         .err = "Error activating language: The server returned the following error: bad\n"
                "Request url: {url}" + kPath + "/31/lang/xx?lang=xx\n",
         .status = 1,
         .requests = {{"PATCH", kPath + "/31", "lang=xx", "{}"}, {"POST", kPath + "/31/lang/xx", "lang=xx"}}},
        {.name = "update needs exactly one argument",
         .args = {"gpart", "update", "31", "32"},
         .err = usageError("accepts 1 arg(s), received 2"),
         .status = 1},
    };
    // The argument count is checked from above here, with two ids; the command must refuse them
    // before any PATCH, so that case has no stubs.
    for (const auto& c : cases) runCase(c);
}

// Replacing the image of an existing part uses the same PUT to /image as the upload after
// creation, but takes the id from a flag and not from a reply.
TEST(GPart, ReplaceImage) {
    // The language is accepted on the command line but must not reach the server, so the expected
    // query is empty. The success message is expected in err and nothing in out, although the
    // server answers with a JSON object.
    runCase({.name = "replace image",
             .args = {"gpart", "replace-image", "--gpart-id=31", "--file=new.png", "-l", "de"},
             .files = {{"new.png", "image bytes"}},
             .stubs = {reply("PUT", kPath + "/31/image", 200, "{}")},
             .err = "Successfully replace image file of global part\n",
             .requests = {upload("PUT", kPath + "/31/image", "", "new.png", "image bytes")}});
}

// Gathers the failures of replace-image and the classifier commands. Those two groups of cases
// share the --gpart-id flag in place of an argument, so a missing part is reported as a missing
// flag and not as a wrong argument count.
TEST(GPart, ReplaceImageFailuresAndClassifierEntries) {
    // The assignment path holds no id; the part is named in the body, where attaching 1 and 2 to
    // part 31 gives "assets":{"globalPart":[31]} and "attach":[1,2]. Attach and detach use the
    // same address and differ in which of the two lists is filled.
    const std::string patchPath = "/api/external-classifier-entry/external-classifier-entry-assignments";
    // Repeating --classifier-entry-ids adds to the list, so 1 and then 2 arrive as [1,2] in the
    // order typed. Attach refuses the part -1 without a request, while reading takes even 0 and
    // puts it into the path. In the read cases the surplus words 5 and x have no effect: only the
    // flag decides which part is asked for. The shorthand -f belongs to create and is unknown
    // here, so it fails as a usage error before the file is looked for.
    const std::vector<Case> cases = {
        {.name = "replace-image refused",
         .args = {"gpart", "replace-image", "--gpart-id=31", "--file=missing.png"},
         .err = "Error replacing media: error reading file: open missing.png: no such file or directory\n",
         .status = 1},
        {.name = "replace-image needs the part",
         .args = {"gpart", "replace-image", "--file=a.png"},
         .err = usageError("required flag(s) \"gpart-id\" not set"),
         .status = 1},
        {.name = "replace-image has no -f shorthand",
         .args = {"gpart", "replace-image", "--gpart-id=31", "-f", "a.png"},
         .err = usageError("unknown shorthand flag: 'f' in -f"),
         .status = 1},
        {.name = "attach entries",
         .args = {"gpart", "add", "classifier-entry", "--gpart-id=31", "--classifier-entry-ids=1", "--classifier-entry-ids=2"},
         .stubs = {reply("PATCH", patchPath, 200, "")},
         .err = "Successfully update external classifier entries of globalPart\n",
         .requests = {{"PATCH", patchPath, "",
                       R"({"assets":{"globalPart":[31]},"externalClassifiers":{"attach":[1,2],"detach":[]}})"}}},
        {.name = "detach entries",
         .args = {"gpart", "remove", "classifier-entry", "--gpart-id=31", "--classifier-entry-ids=3"},
         .stubs = {reply("PATCH", patchPath, 200, "")},
         .err = "Successfully update external classifier entries of globalPart\n",
         .requests = {{"PATCH", patchPath, "",
                       R"({"assets":{"globalPart":[31]},"externalClassifiers":{"attach":[],"detach":[3]}})"}}},
        {.name = "attach refuses a negative part",
         .args = {"gpart", "add", "classifier-entry", "--gpart-id=-1", "--classifier-entry-ids=3"},
         .err = "Asset ID must be positive\n",
         .status = 1},
        {.name = "read the entries",
         .args = {"gpart", "get", "classifier-entry", "--gpart-id=31"},
         .stubs = {reply("GET", kPath + "/31/external-classifier-entry", 200, "[]")},
         .out = "[]\n",
         .requests = {{"GET", kPath + "/31/external-classifier-entry"}}},
        {.name = "read takes the flag's 0 as given and no argument",
         .args = {"gpart", "get", "classifier-entry", "--gpart-id=0", "5"},
         .stubs = {reply("GET", kPath + "/0/external-classifier-entry", 200, "[]")},
         .out = "[]\n",
         .requests = {{"GET", kPath + "/0/external-classifier-entry"}}},
        {.name = "read ignores an argument beside the flag",
         .args = {"gpart", "get", "classifier-entry", "x", "--gpart-id=31"},
         .stubs = {reply("GET", kPath + "/31/external-classifier-entry", 200, "[]")},
         .out = "[]\n",
         .requests = {{"GET", kPath + "/31/external-classifier-entry"}}},
        {.name = "read failure",
         .args = {"gpart", "get", "classifier-entry", "--gpart-id=31"},
         .stubs = {reply("GET", kPath + "/31/external-classifier-entry", 404, "no part")},
         .err = "Error running GET api/global-part/31/external-classifier-entry: Requested resource not found. "
                "Original error: no part\nRequest url: {url}" + kPath + "/31/external-classifier-entry\n",
         .status = 1,
         .requests = {{"GET", kPath + "/31/external-classifier-entry"}}},
    };
    // Entries with status 1 and no stubs are decided on the client alone; those with a stub must
    // also match the recorded request.
    for (const auto& c : cases) runCase(c);
}

// Looks at the parts of the help that tell users what the other tests rely on, such as the meaning
// of category 0 and which commands take an argument or a flag for the part.
TEST(GPart, HelpTexts) {
    // The default of -1 shown for the category is the value that CreateBodies relies on to leave
    // the field out of the body, so the two must change together. The image flag says "Not
    // required", in line with the creations there that run without one.
    expectHelp({"gpart", "create"},
               {"Create a global part by providing its data with flags or on stdin as json. An image file can be "
                "provided with the --file flag.",
                "-k, --key string Name of the part",
                "-c, --category-id int Id of the category the part should be assigned. If none is provided no "
                "category is assigned, set this to 0 to remove existing category. (default -1)",
                "--custom-id string Customer selected id", "-f, --file string Image file. Not required.",
                "-l, --lang string Language to use. If not set the servers"});
    // The usage line puts the id in brackets as an argument, matching the update cases, which pass
    // 31 without a flag.
    expectHelp({"gpart", "update"}, {"Update the key or the partcategory of a global part.",
                                     "zem gpart update [gpart-id] [flags]"});
    // The --file piece begins with the long name and shows no -f before it, unlike create, and
    // agrees with the case above that expects -f to be rejected.
    expectHelp({"gpart", "replace-image"}, {"Replace image file of global part",
                                            "--gpart-id int The ID of the global part (required)",
                                            "--file string File name or path of the file"});
    // The wording follows the same pattern as for the global media, with the noun exchanged. The
    // first piece is built from two adjacent literals and breaks off before the end of its
    // sentence.
    expectHelp({"gpart", "remove", "classifier-entry"},
               {"Remove classifier entry from global part. In case any of the global part or external classifier "
                "entry ids",
                "--gpart-id int The ID of the global part"});
    expectHelp({"gpart", "get"}, {"Get command allows to fetch data for a global parts."});
}

}  // namespace
}  // namespace zem::e2e
