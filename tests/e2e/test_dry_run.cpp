// --dry-run: the reads a command needs reach the server, its writes do not; stdout holds the
// plan of the writes as one JSON list, and the exit status is 0.

#include <gtest/gtest.h>

#include <filesystem>

#include "cases.hpp"

namespace zem::e2e {
namespace {

// One planned request as printed; `body` is the body's printed text at its depth in the list.
std::string planned(const std::string& method, const std::string& path, const std::string& query,
                    const std::string& body = "null") {
    // The caller's text goes in unescaped, so a path, query or body must already be written as it
    // stands inside JSON. A body spanning several lines carries its own indentation: members at
    // six spaces, the closing brace at four, to fit under "body". The default, null, is the JSON
    // word without quotes and stands for a write without a body. No line break follows the closing
    // brace, because plan() adds the separators.
    return "  {\n    \"method\": \"" + method + "\",\n    \"path\": \"" + path + "\",\n    \"query\": \"" + query +
           "\",\n    \"body\": " + body + "\n  }";
}

// The last element of a plan that stops where a later step needs an answer.
std::string missing(const std::string& what) { return "  {\n    \"missing\": \"" + what + "\"\n  }"; }

// The printed plan of `elements`.
std::string plan(const std::vector<std::string>& elements) {
    // An empty list closes on the same line, while a filled one opens on a line of its own;
    // without this branch the loop would leave "[\n]\n".
    if (elements.empty()) return "[]\n";
    std::string out = "[\n";
    // The elements arrive indented by two spaces and without a line end. With two of them, the
    // first gets ",\n" and the second "\n", so no comma stands before the closing bracket.
    for (std::size_t i = 0; i < elements.size(); ++i) out += elements[i] + (i + 1 < elements.size() ? ",\n" : "\n");
    return out + "]\n";
}

// The body of an upload of `name`, `size` bytes.
std::string uploadBody(const std::string& name, int size) {
    // The text is JSON inside a C++ literal, so the part header is escaped twice: the output holds
    // the characters backslash, r, backslash, n, not real line breaks, and a backslash before each
    // inner quote. The name appears both as "file" and within the header. The size is a bare
    // number: "12345" in pic.png gives 5, "%PDF-1.4" in new.pdf gives 8. The closing brace has
    // four spaces because this is the value of "body" in planned().
    return "{\n      \"file\": \"" + name + "\",\n      \"size\": " + std::to_string(size) +
           ",\n      \"partHeader\": \"Content-Disposition: form-data; name=\\\"file\\\"; filename=\\\"" + name +
           "\\\"\\r\\nContent-Type: application/octet-stream\"\n    }";
}

// Runs every case and checks that the token never shows in what it printed.
void runDryCases(const std::vector<Case>& cases) {
    for (const auto& c : cases) {
        // runCase does the run itself; the line after it looks at the row's text alone and needs
        // nothing back from it.
        runCase(c);
        // c.out is the text the row expects, so a row whose plan was written down with the token
        // in it fails here. The check does not stop the loop, and the row's name tells which one
        // it was.
        EXPECT_EQ(c.out.find("secret"), std::string::npos) << c.name;
    }
}

// One row per kind of write: the method, the path as zem writes it, the query, the body (JSON,
// none, text that is no JSON, a file); reads before the writes are sent, writes never.
TEST(DryRun, PlansTheWritesOfEachFamily) {
    const std::vector<Case> cases = {
        {.name = "delete without body; the path relative to the host",
         .args = {"unit", "delete", "7", "--dry-run"},
         .out = plan({planned("DELETE", "api/unit/7", "")})},
        {.name = "create with a JSON body, no status line on stderr",
         .args = {"unit", "create", "Litre", "--dry-run"},
         .out = plan({planned("POST", "api/unit", "", "{\n      \"name\": \"Litre\"\n    }")})},
        {.name = "archive: PUT, and the notice of success held back",
         .args = {"classifier", "archive", "--classifier-id=3", "--dry-run"},
         .out = plan({planned("PUT", "api/external-classifier/3", "", "{\n      \"archived\": true\n    }")})},
        {.name = "delete with a body",
         .args = {"group", "delete", "--group-ids=4,5", "--dry-run"},
         .out = plan({planned("DELETE", "api/groups/", "", "{\n      \"groupIds\": [\n        4,\n        5\n      ]\n    }")})},
        {.name = "a user's role: PUT without body",
         .args = {"user", "add", "role", "--user-id=3", "--role-id=4", "--dry-run"},
         .out = plan({planned("PUT", "api/user/3/role/4", "")})},
        {.name = "a user deleted",
         .args = {"user", "delete", "12", "--dry-run"},
         .out = plan({planned("DELETE", "api/user/12", "")})},
        {.name = "a step",
         .args = {"step", "create", "--instruction-id=2", "--lang=en", "--name=S", "--type=default", "--dry-run"},
         .out = plan({planned("POST", "api/instruction/2/step-list", "lang=en",
                              "{\n      \"name\": \"S\",\n      \"type\": \"default\"\n    }")})},
        {.name = "a row",
         .args = {"row", "create", "--step-id=4", "--lang=en", "--header=H", "--dry-run"},
         .out = plan({planned("POST", "api/step/4/row", "lang=en",
                              "{\n      \"header\": \"H\",\n      \"inCustomReport\": false\n    }")})},
        {.name = "a classifier entry deleted",
         .args = {"classifier-entry", "delete", "6", "--dry-run"},
         .out = plan({planned("DELETE", "api/external-classifier-entry/6", "")})},
        {.name = "an order's instruction assignment deleted",
         .args = {"order-instruction-assignment", "delete", "9", "--dry-run"},
         .out = plan({planned("DELETE", "api/order-instruction-assignment/9", "")})},
        {.name = "a local PDF from a global one: POST without body",
         .args = {"lpdf", "create", "--instruction-id=2", "--from-global=5", "--dry-run"},
         .out = plan({planned("POST", "api/instruction/2/local-pdf/from-global/5", "")})},
        {.name = "the query as encoded",
         .args = {"order", "create", "--name=X", "--lang=de", "--dry-run"},
         .out = plan({planned("POST", "api/order", "lang=de",
                              "{\n      \"automaticCompletion\": true,\n      \"name\": \"X\"\n    }")})},
        {.name = "two writes of one command, in order",
         .args = {"gpdf", "update", "4", "--name=N & M", "--lang=fr", "--dry-run"},
         .out = plan({planned("PATCH", "api/global-pdf/4", "lang=fr", "{\n      \"name\": \"N \\u0026 M\"\n    }"),
                      planned("POST", "api/global-pdf/4/lang/fr", "lang=fr")})},
        {.name = "a classifier entry assignment",
         .args = {"instruction", "add", "classifier-entry", "--instruction-id=3", "--classifier-entry-ids=1,2",
                  "--dry-run"},
         .out = plan({planned("PATCH", "api/external-classifier-entry/external-classifier-entry-assignments", "",
                              "{\n      \"assets\": {\n        \"instruction\": [\n          3\n        ]\n      },\n"
                              "      \"externalClassifiers\": {\n        \"attach\": [\n          1,\n          2\n"
                              "        ],\n        \"detach\": []\n      }\n    }")})},
        {.name = "lock",
         .args = {"progress", "lock", "--progress-id=9", "--locked", "--dry-run"},
         .out = plan({planned("PATCH", "api/progress/9/lock", "", "{\n      \"locked\": true\n    }")})},
        {.name = "a media upload shows the file, not its bytes",
         .args = {"gimage", "create", "-f", "pic.png", "--lang=de", "--dry-run"},
         .files = {{"pic.png", "12345"}},
         .out = plan({planned("POST", "api/global-image", "lang=de", uploadBody("pic.png", 5))})},
        {.name = "a replacing upload",
         .args = {"gpdf", "replace", "4", "-f", "new.pdf", "--dry-run"},
         .files = {{"new.pdf", "%PDF-1.4"}},
         .out = plan({planned("PUT", "api/global-pdf/4/original", "", uploadBody("new.pdf", 8))})},
        {.name = "a piped body that is no JSON is shown as text",
         .args = {"order", "create", "--dry-run"},
         .stdinFile = "name=x",
         .out = plan({planned("POST", "api/order", "", "\"name=x\"")})},
        {.name = "the raw request",
         .args = {"api", "PATCH", "api/thing/1", "--query", "a=b c", "--input", "body.json", "--dry-run"},
         .files = {{"body.json", R"({"z": 1, "a": [true, null]})"}},
         .out = plan({planned("PATCH", "api/thing/1", "a=b+c",
                              "{\n      \"z\": 1,\n      \"a\": [\n        true,\n        null\n      ]\n    }")})},
        {.name = "the read before the write is sent, the write is not",
         .args = {"order", "publish", "7", "--dry-run"},
         .stubs = {reply("GET", "/api/order/7", 200, R"({"id":7,"state":"in-edit"})")},
         .out = plan({planned("PATCH", "api/order/7", "", "{\n      \"state\": \"not-started\"\n    }")}),
         .requests = {{"GET", "/api/order/7"}}},
        {.name = "a read that fails ends the run as usual, without a plan",
         .args = {"order", "publish", "7", "--dry-run"},
         .stubs = {reply("GET", "/api/order/7", 404, "gone")},
         .err = "Error receiving order: Requested resource not found. Original error: gone\n"
                "Request url: {url}/api/order/7\n",
         .status = 1,
         .requests = {{"GET", "/api/order/7"}}},
        {.name = "a file that cannot be uploaded fails as the upload would",
         .args = {"gimage", "create", "-f", "absent.png", "--dry-run"},
         .err = "Error creating media: error reading file: open absent.png: no such file or directory\n",
         .status = 1},
        {.name = "the plan through --jq",
         .args = {"unit", "delete", "7", "--dry-run", "--jq", ".[] | .method + \" \" + .path", "--raw"},
         .out = "DELETE api/unit/7\n"},
        {.name = "a command that changes nothing does not take the flag",
         .args = {"unit", "ls", "--dry-run"},
         .err = "<*>unknown flag: --dry-run\n",
         .status = 1},
    };
    runDryCases(cases);
}

// Commands of several requests: the plan holds every write up to the first one whose answer a
// later step needs, then says which answer was missing.
TEST(DryRun, MultiRequestCommandsStopWhereAnAnswerIsMissing) {
    // The history of instruction 5 holds an active version with the same id. An active version is
    // not edited directly, so the plan begins with the POST that opens one for editing and stops
    // there: the id to PATCH would come from that answer.
    const std::string history5 =
        R"([{"id":5,"name":"I5","state":"active","changenotes":""}])";
    // Here the history asked for under id 5 answers with version 6, already in edit. No version
    // has to be opened, and the PATCH goes to api/instruction/6, the id from the answer and not
    // the one on the command line.
    const std::string history6 =
        R"([{"id":6,"name":"I6","state":"in-edit","changenotes":""}])";
    // Two body members without the braces around them; the six spaces after the line break match
    // the depth planned() expects. The history has empty change notes, so the tool's sentence
    // stands alone. In the publish row the old notes "v0" are kept and the sentence follows after
    // a line break.
    const std::string notes = "\"changenotes\": \"Changes applied with the zem tool.\",\n      \"name\": \"X\"";
    // A plan ends with missing() where the next step needs something from a write that was not
    // sent. The gpart row therefore shows the POST for the part but no upload of part.png, since
    // the upload needs the new part's id. Publishing instruction 12 has no such end: its three
    // writes all use the id given on the command line, so the whole sequence can be planned. The
    // translation rows take their ids from the file and are complete for the same reason.
    const std::vector<Case> cases = {
        {.name = "update of an active instruction: the version to edit is opened first",
         .args = {"instruction", "update", "5", "--name=X", "--dry-run"},
         .stubs = {reply("GET", "/api/instruction/5/history", 200, history5)},
         .out = plan({planned("POST", "api/instruction/5/versioning", "", "{\n      \"action\": \"edit\"\n    }"),
                      missing("id of the version opened for editing")}),
         .requests = {{"GET", "/api/instruction/5/history"}}},
        {.name = "update and publish: the publication depends on the update's answer",
         .args = {"instruction", "update", "5", "--name=X", "--publish", "--dry-run"},
         .stubs = {reply("GET", "/api/instruction/5/history", 200, history6)},
         .out = plan({planned("PATCH", "api/instruction/6", "", "{\n      " + notes + "\n    }"),
                      missing("id and state of the updated instruction")}),
         .requests = {{"GET", "/api/instruction/5/history"}}},
        {.name = "publishing a new instruction: notes, proposal, acceptance",
         .args = {"instruction", "publish", "12", "--dry-run"},
         .stubs = {reply("GET", "/api/instruction/12", 200, R"({"id":12,"state":"new","changenotes":"v0"})")},
         .out = plan({planned("PATCH", "api/instruction/12", "",
                              "{\n      \"changenotes\": \"v0\\nInstruction published with the zem tool.\"\n    }"),
                      planned("POST", "api/instruction/12/versioning", "", "{\n      \"action\": \"propose-new\"\n    }"),
                      planned("POST", "api/instruction/12/versioning", "", "{\n      \"action\": \"accept-new\"\n    }")}),
         .requests = {{"GET", "/api/instruction/12"}}},
        {.name = "a global part with its image: the upload needs the new part's id",
         .args = {"gpart", "create", "--key=k1", "--file=part.png", "--dry-run"},
         .files = {{"part.png", "png"}},
         .out = plan({planned("POST", "api/global-part", "", "{\n      \"key\": \"k1\"\n    }"),
                      missing("id of the created global part")})},
        {.name = "a report is generated, then waited for: no waiting, no download",
         .args = {"progress", "generate-report-pdf", "42", "-l", "de", "--dry-run"},
         .out = plan({planned(
                          "POST", "api/progress/42/generate-pdf", "",
                          "{\n      \"includeAttachedMediaSection\": true,\n      \"includeCommentsSection\": true,\n"
                          "      \"includeCompletedBy\": true,\n      \"includeCustomerAddress\": false,\n"
                          "      \"includeInstructionClassifiers\": false,\n"
                          "      \"includeInstructionMetadataSection\": true,\n"
                          "      \"includeListOfParticipants\": false,\n      \"includeMaterialSection\": true,\n"
                          "      \"includeOrderHeader\": false,\n      \"includeOrderSection\": true,\n"
                          "      \"includePassedStatus\": false,\n      \"includeStatusSection\": true,\n"
                          "      \"includeStepLogSection\": true,\n      \"includeStepOverviewSection\": true,\n"
                          "      \"includeTimestamps\": true,\n      \"localeCode\": \"de\",\n"
                          "      \"onlyCustomRows\": false,\n      \"showMandatoryMarkup\": true,\n"
                          "      \"useDatetime\": true,\n      \"useFullUsername\": false\n    }"),
                      missing("report generated by the server")})},
        {.name = "a translation upload: one write per element, none depending on another",
         .args = {"translation", "upload", "--filepath=t.json", "--dry-run"},
         .files = {{"t.json", R"([{"versionPersistentId": 1, "type": "step", "name": {"en": "a"}},)"
                              R"( {"versionPersistentId": 2, "type": "row", "name": {"de": "b"}}])"}},
         .out = plan({planned("PATCH", "api/persistent-step/1", "",
                              "{\n      \"name\": {\n        \"en\": \"a\"\n      }\n    }"),
                      planned("PATCH", "api/persistent-row/2", "",
                              "{\n      \"name\": {\n        \"de\": \"b\"\n      }\n    }")})},
    };
    runDryCases(cases);
}

// Login checks host and token with its reads and shows the file it would write, every token in
// it masked, and writes nothing.
TEST(DryRun, LoginShowsTheFileItWouldWrite) {
    const std::string version = R"({"build":"b","version":"1.2.3","db":"d"})";
    struct Row {
        const char* name;
        std::vector<std::pair<std::string, std::string>> files;  // in the working folder
        std::string file;  // the file named in the plan; "{cwd}" stands for the working folder
        std::string content;                                      // its content, as JSON text
    };
    // The content is a file's text inside a JSON string inside a C++ literal: \\n in the source is
    // printed as \n and stands for one line break in the file. In YAML the mask needs quotes,
    // because a plain value starting with an asterisk would be read as an alias. The second row's
    // file starts as token, extra, profiles and is shown with its keys sorted and host and
    // insecure added; "old" gives way to the new token, and both that and the profile's "other"
    // are masked.
    const std::vector<Row> rows = {
        {"no file yet: a new one in the working folder", {}, "./.zem.yml",
         "host: {url}\\ninsecure: false\\ntoken: \\\"********\\\"\\n"},
        {"an existing file keeps its other keys; the old token and a profile's are masked too",
         {{".zem.json", R"({"token":"old","extra":"kept","profiles":{"p":{"token":"other"}}})"}},
         "{cwd}/.zem.json",
         "{\\n  \\\"extra\\\": \\\"kept\\\",\\n  \\\"host\\\": \\\"{url}\\\",\\n  \\\"insecure\\\": false,\\n"
         "  \\\"profiles\\\": {\\n    \\\"p\\\": {\\n      \\\"token\\\": \\\"********\\\"\\n    }\\n  },\\n"
         "  \\\"token\\\": \\\"********\\\"\\n}\\n"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // Server and sandbox are new for each row, so the .zem.json of the second row cannot
        // influence the first, and the request list below starts empty.
        StubServer server;
        // Login reads /api first and the version second. Both are reads, so a dry run still sends
        // them and both need an answer.
        server.reply("GET", "/api", 200, "");
        server.reply("GET", "/api/version", 200, version);
        Sandbox box;
        // The files must be there before the run, because login picks the file to change from what
        // it finds. With none, the plan names ./.zem.yml.
        for (const auto& [name, content] : row.files) box.writeFile(name, content);
        auto r = box.run({"login", "--host=" + server.url(), "-t", "new-token", "--dry-run"});
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.err, "");
        // A copy, since the row is const and the placeholder is replaced in place.
        std::string file = row.file;
        // "{cwd}" is five characters long and is handled here because the sandbox's path is known
        // only at run time. The "{url}" in the content is left for fill() below.
        if (file.starts_with("{cwd}")) file.replace(0, 5, box.cwd().string());
        // The whole output is compared, so an additional element, a changed key order or an
        // unmasked token would fail the row.
        EXPECT_EQ(r.out, fill("[\n  {\n    \"file\": \"" + file + "\",\n    \"content\": \"" + row.content +
                                  "\"\n  }\n]\n",
                              server.url()));
        EXPECT_EQ(r.out.find("new-token"), std::string::npos);
        // The exact list in order shows that the dry run sent both reads and nothing else.
        EXPECT_EQ(server.requestLines(), (std::vector<std::string>{"GET /api", "GET /api/version"}));
        // In the first row this is the file the plan names. In the second it shows that no new
        // file appeared beside the existing .zem.json.
        EXPECT_FALSE(std::filesystem::exists(box.cwd() / ".zem.yml"));
        // Existing files must be unchanged byte for byte, with the old tokens still unmasked: the
        // masks belong to the printed plan. The first row has no files, so the loop does nothing
        // there.
        for (const auto& [name, content] : row.files) EXPECT_EQ(box.readFile(name), content);
    }
    SCOPED_TRACE("a refused token fails as the login does");
    StubServer server;
    // One reply is enough: the 401 on the first read ends the login with status 1 and an empty
    // stdout, so no plan is printed for a token the server refuses.
    server.reply("GET", "/api", 401, "");
    Sandbox box;
    auto r = box.run({"login", "--host=" + server.url(), "-t", "bad", "--dry-run"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "");
    // The beginning of the message is compared and the rest is left open; the full text is printed
    // if the check fails.
    EXPECT_TRUE(r.err.starts_with("Error pinging server. ")) << r.err;
    EXPECT_FALSE(std::filesystem::exists(box.cwd() / ".zem.yml"));
}

// Help lists --dry-run with the run flags of the commands that take it, and a topic explains the plan.
TEST(DryRun, HelpListsTheFlagOnCommandsThatChangeSomething) {
    // The two literals join into a single help line. The spaces between the flag and its
    // description are part of the comparison, so a change to the column width of the help shows up
    // here.
    const std::string line =
        "      --dry-run                 Send no change: print the requests that would change something as a JSON "
        "list (reads are sent)\n";
    Sandbox box;
    // The inner type is spelled out because nested braces alone give the loop no type to deduce.
    // The temporary list lives until the loop ends, so the reference to its elements stays valid.
    for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
             {"unit", "delete", "--help"}, {"login", "--help"}, {"gimage", "create", "--help"}}) {
        // The trace uses the first two words, so every list here needs at least two; for login it
        // reads "login --help".
        SCOPED_TRACE(args[0] + " " + args[1]);
        auto help = box.run(args);
        EXPECT_EQ(help.status, 0);
        // Heading and line are searched as one text, which requires --dry-run to be the first
        // entry under "Run Flags:", not merely to appear somewhere in the help.
        EXPECT_NE(help.out.find("\nRun Flags:\n" + line), std::string::npos) << help.out;
    }
    // The counterpart: unit ls changes nothing, and the table of writes above shows it refusing
    // the flag as unknown, so its help must not offer it.
    auto readOnly = box.run({"unit", "ls", "--help"});
    EXPECT_EQ(readOnly.out.find("--dry-run"), std::string::npos) << readOnly.out;
    const auto topic = box.run({"help", "dry-run"});
    EXPECT_EQ(topic.status, 0);
    EXPECT_EQ(topic.err, "");
    // The title must be the complete first line, since the line break is part of the comparison.
    EXPECT_TRUE(topic.out.starts_with("Trying a command without changing anything\n")) << topic.out;
    // These are the words a reader meets in real plans: the keys printed by planned(),
    // uploadBody() and missing(), and the mask from login. If a key is renamed in the output, the
    // help topic has to follow. The loop reports the part that was not found.
    for (const char* part : {"\"method\"", "\"partHeader\"", "\"missing\"", "\"********\"", "exit status 1"})
        EXPECT_NE(topic.out.find(part), std::string::npos) << part;
}

}  // namespace
}  // namespace zem::e2e
