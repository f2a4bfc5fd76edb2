// The gimage, gvideo and gpdf commands: listing, multipart create and replace, classifier
// entries, and the renaming of global PDFs.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cases.hpp"

namespace zem::e2e {
namespace {

// What differs between the three groups, as the user and the server see it.
struct Kind {
    // The command word as typed. It also forms the id flag ("--gimage-id") and goes into the
    // expected usage errors, so it must match the program's own spelling in all three places.
    std::string group;
    // Begins with a slash and ends without one: the cases append pieces such as
    // "/3/external-classifier-entry", and the list failure drops the first character because that
    // message prints "GET api/global-image".
    std::string path;
    // The key under "assets" in the assignment body and the last word of the success message. It
    // is spliced into the JSON as it stands, so it must not hold characters that JSON would
    // escape.
    std::string assetType;
};
// Both the listing test and the upload test loop over this table, so a new entry gets all of their
// per-group cases at once. Renaming stays outside it, since that test addresses gpdf directly.
const std::vector<Kind> kKinds = {
    {"gimage", "/api/global-image", "globalImage"},
    {"gvideo", "/api/global-video", "globalVideo"},
    {"gpdf", "/api/global-pdf", "globalPdf"},
};

// A medium as the server sends it; time stamps print in UTC with milliseconds.
const std::string kMediaReply =
    R"({"id": 5, "name": "a & <b>.png", "createdAt": "2019-07-23T13:10:11+02:00", "createdBy": 1,)"
    R"( "createdByUserName": "Ann & Bo", "updatedAt": null, "localeCode": "en", "size": 100})";
const std::string kMediaPrinted = R"({
  "id": 5,
  "name": "a & <b>.png",
  "createdAt": "2019-07-23T11:10:11.000Z",
  "createdBy": 1,
  "createdByUserName": "Ann \u0026 Bo",
  "updatedAt": "0001-01-01T00:00:00.000Z",
  "updatedBy": null,
  "updatedByUserName": null,
  "localeCode": "en"
}
)";

// File content that a text-mode or truncating copy would damage.
const std::string kFileContent("PNG\0\r\n--x\xff\n", 11);

// Runs one table of cases per group, with the paths, flag names and messages put together from the
// Kind, so the groups are held to the same behaviour. Cases that expect a usage error or a refused
// id list neither stubs nor requests, because the command must give up before it talks to the
// server.
TEST(GMedia, ListAndClassifierEntries) {
    for (const auto& k : kKinds) {
        // The case names are the same for all groups, so this adds the group to any failure
        // message. It stays in force until the end of the loop body and therefore covers the
        // runCase calls below.
        SCOPED_TRACE(k.group);
        // Holds no value; the cases append one, as in "--gimage-id=2". The message for a missing
        // flag names it without the dashes, which is why that text is built from the group again.
        const std::string flag = "--" + k.group + "-id";
        // The 3 has to agree with the "=3" given to the flag in the read cases. The case with id 0
        // builds its own path, because there the 0 must show up in the URL.
        const std::string entriesPath = k.path + "/3/external-classifier-entry";
        // The same for all groups: the medium is named in the body and not in the path. Attaching
        // 8 and 9 to image 2 sends
        // {"assets":{"globalImage":[2]},"externalClassifiers":{"attach":[8,9],"detach":[]}}, with
        // the unused list present but empty.
        const std::string patchPath = "/api/external-classifier-entry/external-classifier-entry-assignments";
        // Attaching and detaching differ on purpose in what they let through: attach refuses entry
        // 0 and medium 0 locally, while detach passes 0 and -4 on to the server. Their success
        // message is expected in err, not in out. Reading entries keeps the number text 1.50 as
        // received and prints missing time stamps as "", unlike the year 1 of a medium. Designated
        // initializers must follow the declaration order of Case, so a field added to an entry has
        // to go in its proper place.
        const std::vector<Case> cases = {
            {.name = "list without a language",
             .args = {k.group, "ls"},
             .stubs = {Stub{.method = "GET", .path = k.path, .query = "", .body = "[" + kMediaReply + "]"}},
             .out = printedList({kMediaPrinted}),
             .requests = {{"GET", k.path}}},
            {.name = "list in a language",
             .args = {k.group, "list", "-l", "en"},
             .stubs = {Stub{.method = "GET", .path = k.path, .query = "lang=en", .body = "[]"}},
             .out = "[]\n",
             .requests = {{"GET", k.path, "lang=en"}}},
            {.name = "list takes no arguments",
             .args = {k.group, "ls", "x"},
             .err = usageError("unknown command \"x\" for \"zem " + k.group + " ls\""),
             .status = 1},
            {.name = "list failure",
             .args = {k.group, "ls"},
             .stubs = {reply("GET", k.path, 500, "boom")},
             .err = "Error running GET " + k.path.substr(1) +
                    ": The server returned the following error: boom\nRequest url: {url}" + k.path + "\n",
             .status = 1,
             .requests = {{"GET", k.path}}},
            {.name = "attach entries",
             .args = {k.group, "add", "classifier-entry", flag + "=2", "--classifier-entry-ids=8,9"},
             .stubs = {reply("PATCH", patchPath, 200, "")},
             .err = "Successfully update external classifier entries of " + k.assetType + "\n",
             .requests = {{"PATCH", patchPath, "",
                           R"({"assets":{")" + k.assetType +
                               R"(":[2]},"externalClassifiers":{"attach":[8,9],"detach":[]}})"}}},
            {.name = "attach refuses entry 0",
             .args = {k.group, "add", "classifier-entry", flag + "=2", "--classifier-entry-ids=0"},
             .err = "Classifier entry IDs must be positive\n",
             .status = 1},
            {.name = "attach refuses medium 0",
             .args = {k.group, "add", "classifier-entry", flag + "=0", "--classifier-entry-ids=1"},
             .err = "Asset ID must be positive\n",
             .status = 1},
            {.name = "attach needs the medium",
             .args = {k.group, "add", "classifier-entry", "--classifier-entry-ids=1"},
             .err = usageError("required flag(s) \"" + k.group + "-id\" not set"),
             .status = 1},
            {.name = "detach sends the ids as given",
             .args = {k.group, "remove", "classifier-entry", flag + "=2", "--classifier-entry-ids=0,-4"},
             .stubs = {reply("PATCH", patchPath, 204, "")},
             .err = "Successfully update external classifier entries of " + k.assetType + "\n",
             .requests = {{"PATCH", patchPath, "",
                           R"({"assets":{")" + k.assetType +
                               R"(":[2]},"externalClassifiers":{"attach":[],"detach":[0,-4]}})"}}},
            {.name = "detach failure",
             .args = {k.group, "remove", "classifier-entry", flag + "=2", "--classifier-entry-ids=4"},
             .stubs = {reply("PATCH", patchPath, 403, "no")},
             .err = "Error occurred while updating the external classifier entries of " + k.assetType +
                    ": No permissions for this request. Original error: no\nRequest url: {url}" + patchPath + "\n",
             .status = 1,
             .requests = {{"PATCH", patchPath, "",
                           R"({"assets":{")" + k.assetType +
                               R"(":[2]},"externalClassifiers":{"attach":[],"detach":[4]}})"}}},
            {.name = "detach needs the entries",
             .args = {k.group, "remove", "classifier-entry", flag + "=2"},
             .err = usageError("required flag(s) \"classifier-entry-ids\" not set"),
             .status = 1},
            {.name = "read the attached entries",
             .args = {k.group, "get", "classifier-entry", flag + "=3"},
             .stubs = {reply("GET", entriesPath, 200, R"([{"id":1,"data":{"n":1.50}}])")},
             .out = "[\n  {\n    \"id\": 1,\n    \"name\": null,\n    \"externalClassifierId\": 0,\n    \"data\": {\n"
                    "      \"n\": 1.50\n    },\n    \"createdAt\": \"\",\n    \"createdBy\": null,\n"
                    "    \"createdByUserName\": null,\n    \"updatedAt\": \"\",\n    \"updatedBy\": null,\n"
                    "    \"archived\": false,\n    \"updatedByUserName\": null\n  }\n]\n",
             .requests = {{"GET", entriesPath}}},
            {.name = "read takes the flag's 0 as given and no argument",
             .args = {k.group, "get", "classifier-entry", flag + "=0", "3"},
             .stubs = {reply("GET", k.path + "/0/external-classifier-entry", 200, "[]")},
             .out = "[]\n",
             .requests = {{"GET", k.path + "/0/external-classifier-entry"}}},
            {.name = "read ignores an argument beside the flag",
             .args = {k.group, "get", "classifier-entry", "7", flag + "=3", "x"},
             .stubs = {reply("GET", entriesPath, 200, "[]")},
             .out = "[]\n",
             .requests = {{"GET", entriesPath}}},
            {.name = "read needs the medium",
             .args = {k.group, "get", "classifier-entry"},
             .err = usageError("required flag(s) \"" + k.group + "-id\" not set"),
             .status = 1},
        };
        // Has to stay inside the loop over the kinds, since the table and the trace both end with
        // this iteration.
        for (const auto& c : cases) runCase(c);
    }
}

// Checks what arrives at the server as well as what is printed: upload() takes the expected
// method, path, query, part file name and content. The list comes to nine cases, two for each of
// the three groups and three single ones that need only one group.
TEST(GMedia, Uploads) {
    // Filled step by step and therefore not const. All the cases are collected first and run at
    // the end of the test.
    std::vector<Case> cases;
    // No trace is set here because the cases run after this loop has ended. The group goes into
    // the case name instead, so that a failure still tells which one it was.
    for (const auto& k : kKinds) {
        // The file is placed at img/a.png but typed as ./img/a.png, so a command that tidied the
        // path or sent only the last component would fail. The stub names no query; that lang=en
        // was sent is checked by the expected request. The content is 11 bytes with a NUL after
        // the third, followed by a line break and two dashes, which resembles the start of a
        // multipart delimiter and must still arrive whole.
        cases.push_back({.name = k.group + " create sends the path as typed",
                         .args = {k.group, "create", "-f", "./img/a.png", "-l", "en"},
                         .files = {{"img/a.png", kFileContent}},
                         .stubs = {reply("POST", k.path, 201, kMediaReply)},
                         .out = kMediaPrinted,
                         .requests = {upload("POST", k.path, "lang=en", "./img/a.png", kFileContent)}});
        // The argument goes into the path as typed; replacing takes no language.
        cases.push_back({.name = k.group + " replace by PUT without language",
                         .args = {k.group, "replace", "012", "-f", "clip.bin", "-l", "en"},
                         .files = {{"clip.bin", kFileContent}},
                         .stubs = {reply("PUT", k.path + "/012/original", 200, kMediaReply)},
                         .out = kMediaPrinted,
                         .requests = {upload("PUT", k.path + "/012/original", "", "clip.bin", kFileContent)}});
    }
    // The file name sits inside a quoted header parameter, so a bare quote would end it early.
    // Typed we"ird\name.pdf must arrive as we\"ird\\name.pdf: the quote gains a backslash and the
    // backslash is doubled. The C++ literals escape this once more, which is why the expected name
    // looks longer than what is sent. Without a language the query is empty.
    cases.push_back({.name = "quotes and backslashes in the file name are escaped",
                     .args = {"gpdf", "new", "--file=we\"ird\\name.pdf"},
                     .files = {{"we\"ird\\name.pdf", "%PDF-1.4"}},
                     .stubs = {reply("POST", "/api/global-pdf", 200, kMediaReply)},
                     .out = kMediaPrinted,
                     .requests = {upload("POST", "/api/global-pdf", "", "we\\\"ird\\\\name.pdf", "%PDF-1.4")}});
    // The upload is still expected in full, since the refusal is the server's answer to it. Status
    // 413 gets the general wording followed by the reply's body, and the URL in the message
    // includes the query that was sent.
    cases.push_back({.name = "create refused by the server",
                     .args = {"gvideo", "create", "-f", "v.mp4", "--lang=de"},
                     .files = {{"v.mp4", "movie"}},
                     .stubs = {reply("POST", "/api/global-video", 413, "too large")},
                     .err = "Error creating media: The server returned the following error: too large\n"
                            "Request url: {url}/api/global-video?lang=de\n",
                     .status = 1,
                     .requests = {upload("POST", "/api/global-video", "lang=de", "v.mp4", "movie")}});
    // Status 404 has a wording of its own, with the server's text kept as the original error. The
    // printed URL ends at /original, because a replacement sends no query.
    cases.push_back({.name = "replace refused by the server",
                     .args = {"gvideo", "replace", "7", "-f", "v.mp4"},
                     .files = {{"v.mp4", "movie"}},
                     .stubs = {reply("PUT", "/api/global-video/7/original", 404, "no video 7")},
                     .err = "Error replacing media: Requested resource not found. Original error: no video 7\n"
                            "Request url: {url}/api/global-video/7/original\n",
                     .status = 1,
                     .requests = {upload("PUT", "/api/global-video/7/original", "", "v.mp4", "movie")}});
    for (const auto& c : cases) runCase(c);
}

// Covers what goes wrong before a request exists, so not one of the cases lists a stub or an
// expected request. The groups take turns here instead of running every case three times.
TEST(GMedia, UploadFailures) {
    // The cases also fix the order of the checks. The unconfigured create names a.png without
    // supplying it, yet the error is about the configuration, so that is read before the file. In
    // the same way the surplus argument is reported although a.pdf does not exist, so the command
    // line is checked before the file is opened. Replace is tried with zero and with two
    // arguments, the nearest counts on both sides of the one it accepts.
    const std::vector<Case> cases = {
        {.name = "create of a missing file sends nothing",
         .args = {"gimage", "create", "-f", "nofile.png"},
         .err = "Error creating media: error reading file: open nofile.png: no such file or directory\n",
         .status = 1},
        {.name = "create needs the file",
         .args = {"gvideo", "create"},
         .err = usageError("required flag(s) \"file\" not set"),
         .status = 1},
        {.name = "create takes no arguments",
         .args = {"gpdf", "create", "-f", "a.pdf", "x"},
         .err = usageError("unknown command \"x\" for \"zem gpdf create\""),
         .status = 1},
        {.name = "create unconfigured",
         .args = {"gimage", "create", "-f", "a.png"},
         .err = "Error creating media: " + kNotConfigured,
         .status = 1,
         .configured = false},
        {.name = "replace of a missing file",
         .args = {"gpdf", "replace", "4", "-f", "gone.pdf"},
         .err = "Error replacing media: error reading file: open gone.pdf: no such file or directory\n",
         .status = 1},
        {.name = "replace needs its argument",
         .args = {"gpdf", "replace", "-f", "a.pdf"},
         .err = usageError("accepts 1 arg(s), received 0"),
         .status = 1},
        {.name = "replace takes one argument only",
         .args = {"gimage", "replace", "4", "5", "-f", "a.png"},
         .err = usageError("accepts 1 arg(s), received 2"),
         .status = 1},
        {.name = "replace needs the file",
         .args = {"gvideo", "replace", "4"},
         .err = usageError("required flag(s) \"file\" not set"),
         .status = 1},
    };
    for (const auto& c : cases) runCase(c);
}

// With a language, an update is two requests in a fixed order: PATCH renames, then POST to /lang/
// plus the code activates. Both carry the lang query. Output waits for the second one, so a failed
// activation leaves out empty although the rename was already accepted.
TEST(GMedia, PdfUpdate) {
    const std::vector<Case> cases = {
        {.name = "rename",
         .args = {"gpdf", "update", "7", "-n", "Manual"},
         .stubs = {reply("PATCH", "/api/global-pdf/7", 200, kMediaReply)},
         .out = kMediaPrinted,
         .requests = {{"PATCH", "/api/global-pdf/7", "", R"({"name":"Manual"})"}}},
        {.name = "rename in a language, then activate it; the rename's reply is printed",
         .args = {"gpdf", "update", "7", "-n", "Handbuch & <Co>", "-l", "de"},
         .stubs = {Stub{.method = "PATCH", .path = "/api/global-pdf/7", .query = "lang=de", .body = kMediaReply},
                   Stub{.method = "POST", .path = "/api/global-pdf/7/lang/de", .query = "lang=de", .body = "{\"id\":99}"}},
         .out = kMediaPrinted,
         .requests = {{"PATCH", "/api/global-pdf/7", "lang=de", R"({"name":"Handbuch \u0026 \u003cCo\u003e"})"},
                      {"POST", "/api/global-pdf/7/lang/de", "lang=de"}}},
        {.name = "an empty name sends an empty object; the argument goes into the path as typed",
         .args = {"gpdf", "update", "x7", "--name="},
         .stubs = {reply("PATCH", "/api/global-pdf/x7", 200, "{}")},
         .out = "{\n  \"id\": 0,\n  \"name\": \"\",\n  \"createdAt\": \"0001-01-01T00:00:00.000Z\",\n"
                "  \"createdBy\": null,\n  \"createdByUserName\": null,\n"
                "  \"updatedAt\": \"0001-01-01T00:00:00.000Z\",\n  \"updatedBy\": null,\n"
                "  \"updatedByUserName\": null,\n  \"localeCode\": \"\"\n}\n",
         .requests = {{"PATCH", "/api/global-pdf/x7", "", "{}"}}},
        {.name = "a piped body is sent unchanged; --name is still demanded",
         .args = {"gpdf", "update", "7", "-n", "x"},
         .stdinFile = "{\"name\": \"From stdin\"}\n",
         .stubs = {reply("PATCH", "/api/global-pdf/7", 200, kMediaReply)},
         .out = kMediaPrinted,
         .requests = {{"PATCH", "/api/global-pdf/7", "", "{\"name\": \"From stdin\"}\n"}}},
        {.name = "name is required",
         .args = {"gpdf", "update", "7"},
         .err = usageError("required flag(s) \"name\" not set"),
         .status = 1},
        {.name = "exactly one argument",
         .args = {"gpdf", "update", "-n", "x"},
         .err = usageError("accepts 1 arg(s), received 0"),
         .status = 1},
        {.name = "rename failure stops before the language",
         .args = {"gpdf", "update", "7", "-n", "x", "-l", "de"},
         .stubs = {Stub{.method = "PATCH", .path = "/api/global-pdf/7", .status = 400, .body = "bad"}},
         .err = "Error updating global pdf: The server returned the following error: bad\n"
                "Request url: {url}/api/global-pdf/7?lang=de\n",
         .status = 1,
         .requests = {{"PATCH", "/api/global-pdf/7", "lang=de", R"({"name":"x"})"}}},
        {.name = "activation failure prints nothing",
         .args = {"gpdf", "update", "7", "-n", "x", "-l", "fr"},
         .stubs = {reply("PATCH", "/api/global-pdf/7", 200, kMediaReply),
                   reply("POST", "/api/global-pdf/7/lang/fr", 404, "no fr")},
         .err = "Error activating language: Requested resource not found. Original error: no fr\n"
                "Request url: {url}/api/global-pdf/7/lang/fr?lang=fr\n",
         .status = 1,
         .requests = {{"PATCH", "/api/global-pdf/7", "lang=fr", R"({"name":"x"})"},
                      {"POST", "/api/global-pdf/7/lang/fr", "lang=fr"}}},
        {.name = "a reply that does not decode",
         .args = {"gpdf", "update", "7", "-n", "x"},
         .stubs = {reply("PATCH", "/api/global-pdf/7", 200, R"({"createdAt":"soon"})")},
         .err = "Error parsing response from server: <*>\nOriginal response: {\"createdAt\":\"soon\"}\n",
         .status = 1,
         .requests = {{"PATCH", "/api/global-pdf/7", "", R"({"name":"x"})"}}},
        {.name = "unconfigured",
         .args = {"gpdf", "update", "7", "-n", "x"},
         .err = kNotConfigured,
         .status = 1,
         .configured = false},
    };
    for (const auto& c : cases) runCase(c);
}

// Compares selected pieces of the help and not the whole text, so unrelated lines may change
// freely. The pieces are chosen where the wording depends on the group or where a flag is
// described.
TEST(GMedia, HelpTexts) {
    // The fullest check of create's flags is made here for one group; the video and pdf checks
    // below look only at the words that change with the kind of medium.
    expectHelp({"gimage", "create"},
               {"Create a global image by uploading an image file.", "Returns the metadata of the new global image.",
                "filename will be used as the name of the image", "-f, --file string File to upload (required)",
                "-l, --lang string Language to use. If not set the servers"});
    expectHelp({"gvideo", "create"},
               {"Create a global video by uploading an video file.", "Returns the metadata of the new global video."});
    expectHelp({"gpdf", "create"},
               {"Create a global pdf by uploading a pdf file.", "filename will be used as the name of the pdf"});
    // Two of the pieces stop in the middle of a sentence, so the wording is fixed only up to that
    // point. The usage piece shows that the id is an argument here and not a flag.
    expectHelp({"gvideo", "replace"},
               {"Replace the file of a global video by uploading", "a new one. Returns the updated global video object.",
                "The video to update is identified by its [gvideo-id]. The", "zem gvideo replace [gvideo-id] [flags]"});
    expectHelp({"gimage", "add"}, {"Attach entities to global image"});
    expectHelp({"gpdf", "remove"}, {"Remove entities from global pdf"});
    expectHelp({"gimage", "get"}, {"Get command allows to fetch data for a global image."});
    // The types in the flag list match how the cases use them: "ints" accepts several entries, as
    // in 8,9, while "int" accepts a single medium.
    expectHelp({"gpdf", "add", "classifier-entry"},
               {"Add classifier entry to global pdf. In case any of the global pdf or external classifier entry ids",
                "--classifier-entry-ids ints The IDs of the classifier entry (required)",
                "--gpdf-id int The ID of the global pdf (required)"});
    // The two adjacent literals with no comma between them form one piece; a comma there would
    // turn it into two separate checks.
    expectHelp({"gvideo", "remove", "classifier-entry"},
               {"Remove classifier entry from global video. In case any of the global video or external classifier "
                "entry ids",
                "--gvideo-id int The ID of the global video (required)"});
    expectHelp({"gimage", "get", "classifier-entry"},
               {"The classifier-entry command allows to retrieve classifier entries attached to the global image."});
    // Marks --name as required, which agrees with the usage error that PdfUpdate expects when the
    // flag is left out.
    expectHelp({"gpdf", "update"}, {"Update the name of global pdf. Returns the updated global pdf.",
                                    "-n, --name string Name of the global pdf (required)"});
}

}  // namespace
}  // namespace zem::e2e
