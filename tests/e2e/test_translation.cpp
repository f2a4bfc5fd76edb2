// The translation upload: the whole file read and checked before any request, one PATCH per
// element to the address of its kind, and the per-element results printed with four blanks and
// the escaping encoder.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cases.hpp"

namespace zem::e2e {
namespace {

// One printed result record; `detail` left out when empty.
std::string result(int id, const std::string& type, bool success, const std::string& detail = "") {
    std::string out = "    {\n        \"versionPersistentId\": " + std::to_string(id) + ",\n        \"type\": \"" + type +
                      "\",\n        \"success\": " + (success ? "true" : "false");
    // The comma is written together with the detail because `success` is the last key when there
    // is none.
    if (!detail.empty()) out += ",\n        \"detail\": \"" + detail + "\"";
    // No line break follows the brace; results() adds the comma or the line break, depending on
    // the record's place.
    return out + "\n    }";
}

// Builds the full output from records made by result(). With no records it would give a bracket on
// each of two lines, which is not how an empty list prints, so the case for an empty list spells
// out `[]` itself.
std::string results(const std::vector<std::string>& records) {
    std::string out = "[\n";
    // With two records the first gets a comma and a line break, the last only a line break.
    // Comparing `i + 1` with the size avoids subtracting from an unsigned zero.
    for (std::size_t i = 0; i < records.size(); ++i) out += records[i] + (i + 1 < records.size() ? ",\n" : "\n");
    return out + "]\n";
}

// Types are matched with their case: `step` is a known kind and `Step` is not. The text repeats
// the type as the file gave it.
const std::string kUnknownStep = "Unknown type 'Step': expected instruction, step, row, interaction or interactionChoice";

// Holds translation files outside the folder the command runs in; the command gets their full path.
class TranslationFiles {
public:
    // The path is built from the sandbox's own folder, so it stays usable from whatever folder the
    // command is started in.
    std::string write(const std::string& name, const std::string& content) {
        m_box.writeFile(name, content);
        return (m_box.cwd() / name).string();
    }
    // The folder comes into being by writing an empty file into it. The path returned is that of
    // the folder, not of the file, so an upload given this path meets a directory where it expects
    // a file.
    std::string folder(const std::string& name) {
        m_box.writeFile(name + "/inside", "");
        return (m_box.cwd() / name).string();
    }

private:
    // Only lends its folder for storage; no command is run in this sandbox and it is never
    // configured.
    Sandbox m_box;
};

// Extra flags go after the file path. A bare name such as `t.json` works only if the file lies in
// the folder the command runs in; otherwise pass the path returned by TranslationFiles.
std::vector<std::string> upload(const std::string& path, std::vector<std::string> extra = {}) {
    std::vector<std::string> args = {"translation", "upload", "--filepath=" + path};
    args.insert(args.end(), extra.begin(), extra.end());
    return args;
}

// Expects the names as the error prints them, `VersionPersistentID` and not the JSON key
// `versionPersistentId`, in the order they are reported. For {"Type", "Name"} the prefix appears
// once, before the line for `Type`, and the line for `Name` follows without it.
std::string validationError(const std::vector<std::string>& fields) {
    std::string out = "Validation Error: ";
    // The line break goes before each field but the first. The std::string is needed because two
    // plain character pointers cannot be added.
    for (std::size_t i = 0; i < fields.size(); ++i)
        out += (i ? "\n" : "") + std::string("Key: 'Translation.") + fields[i] + "' Error:Field validation for '" +
               fields[i] + "' failed on the 'required' tag";
    return out + "\n";
}

// Four kinds share the `persistent-` form of address, while `instruction` goes to
// `base-instructions`. The output has one record per element, in file order.
TEST(Translation, UploadEveryKind) {
    TranslationFiles files;
    // Each element carries one edge: an additional key that must not reach the body, languages
    // given as en, de that must be sent as de, en, markup characters to be escaped while `É` stays
    // as it is, an empty name map, and a negative id. The last two are valid: only a zero id or a
    // null name counts as missing.
    const std::string all = files.write(
        "all.json",
        R"([{"versionPersistentId": 1, "type": "instruction", "name": {"en": "Pump", "de": "Pumpe"}, "note": "x"},)"
        R"( {"versionPersistentId": 2, "type": "step", "name": {"fr": "Étape <1> & 2"}},)"
        R"( {"versionPersistentId": 3, "type": "row", "name": {}},)"
        R"( {"versionPersistentId": -4, "type": "interaction", "name": {"en": "OK?"}},)"
        R"( {"versionPersistentId": 5, "type": "interactionChoice", "name": {"en": "yes"}}])");
    // The replies differ on purpose in what does not matter: 200, 201 and 204 all count as
    // success, and a body such as `ignored` need not be JSON. Designated initializers must follow
    // the order in which Case declares its fields, so a new entry has to keep the order used here.
    const std::vector<Case> cases = {
        {.name = "one PATCH per element to its kind's address; name keys ascending, escaped body",
         .args = upload(all),
         .stubs = {reply("PATCH", "/api/base-instructions/1", 200, "ignored"),
                   reply("PATCH", "/api/persistent-step/2", 204, ""),
                   reply("PATCH", "/api/persistent-row/3", 200, "{}"),
                   reply("PATCH", "/api/persistent-interaction/-4", 201, ""),
                   reply("PATCH", "/api/persistent-interaction-choice/5", 200, "")},
         .out = results({result(1, "instruction", true), result(2, "step", true), result(3, "row", true),
                         result(-4, "interaction", true), result(5, "interactionChoice", true)}),
         .requests = {{"PATCH", "/api/base-instructions/1", "", R"({"name":{"de":"Pumpe","en":"Pump"}})"},
                      {"PATCH", "/api/persistent-step/2", "", R"({"name":{"fr":"Étape \u003c1\u003e \u0026 2"}})"},
                      {"PATCH", "/api/persistent-row/3", "", R"({"name":{}})"},
                      {"PATCH", "/api/persistent-interaction/-4", "", R"({"name":{"en":"OK?"}})"},
                      {"PATCH", "/api/persistent-interaction-choice/5", "", R"({"name":{"en":"yes"}})"}}},
        {.name = "an empty list prints an empty list and sends nothing",
         .args = upload(files.write("empty.json", " [ ] ")),
         .out = "[]\n"},
        {.name = "the format flag may name json-array explicitly",
         .args = upload(files.write("one.json", R"([{"versionPersistentId": 7, "type": "row", "name": {"en": "R"}}])"),
                        {"--format=json-array"}),
         .stubs = {reply("PATCH", "/api/persistent-row/7", 200, "")},
         .out = results({result(7, "row", true)}),
         .requests = {{"PATCH", "/api/persistent-row/7", "", R"({"name":{"en":"R"}})"}}},
    };
    // The files were written while the table was being built, so all of them exist before the
    // first case runs.
    for (const auto& c : cases) runCase(c);
}

// No case here lists a stub or a request. Together they also fix the order of the checks: a
// missing file is reported ahead of a wrong format, and an invalid element ahead of a missing
// configuration.
TEST(Translation, RejectedBeforeAnyRequest) {
    TranslationFiles files;
    // A valid element, put in front of faulty ones to show that it is not sent before the rest of
    // the list has been checked.
    const std::string good = R"({"versionPersistentId": 1, "type": "step", "name": {"en": "S"}})";
    // The `required` check refuses zero values: id 0, an empty type and a null name fail, but the
    // empty map in zero.json passes, so only the id is reported there. In bad.json the second
    // element lacks all three fields and gives three lines; the third element is faulty too but is
    // not mentioned. Where `<*>` stands in an expected error, the text at that place is left open.
    const std::vector<Case> cases = {
        {.name = "a zero id in the last element stops everything",
         .args = upload(files.write("zero.json", "[" + good + "," + good +
                                                     R"(, {"versionPersistentId": 0, "type": "step", "name": {}}])")),
         .err = validationError({"VersionPersistentID"}),
         .status = 1},
        {.name = "every failing field of the first failing element, one line each",
         .args = upload(files.write("bad.json", "[" + good + R"(, {"other": 1}, {"type": ""}])")),
         .err = validationError({"VersionPersistentID", "Type", "Name"}),
         .status = 1,
         .configured = false},
        {.name = "a null name is missing; an empty type too",
         .args = upload(files.write("null.json", R"([{"versionPersistentId": 3, "type": "", "name": null}])")),
         .err = validationError({"Type", "Name"}),
         .status = 1},
        {.name = "only json-array is known",
         .args = upload(files.write("csv.json", "[" + good + "]"), {"--format=csv"}),
         .err = "File Format must be json array\n",
         .status = 1},
        {.name = "the file is read before the format is checked",
         .args = {"translation", "upload", "--filepath=missing.json", "--format=csv"},
         .err = "open missing.json: no such file or directory\n",
         .status = 1},
        {.name = "a folder cannot be read",
         .args = upload(files.folder("dir")),
         .err = "read <*>/dir: is a directory\n",
         .status = 1},
        {.name = "not JSON",
         .args = upload(files.write("broken.json", "[" + good + ",]")),
         .err = "invalid JSON\n",
         .status = 1},
        {.name = "empty file",
         .args = upload(files.write("nothing.json", "")),
         .err = "invalid JSON\n",
         .status = 1},
        {.name = "an object instead of a list",
         .args = upload(files.write("object.json", good)),
         .err = "<*>",
         .status = 1},
        {.name = "a text where the id belongs",
         .args = upload(files.write("text.json", R"([{"versionPersistentId": "1", "type": "step", "name": {}}])")),
         .err = "<*>versionPersistentId<*>",
         .status = 1},
        {.name = "a name that is not a map of texts",
         .args = upload(files.write("names.json", R"([{"versionPersistentId": 1, "type": "step", "name": {"en": 5}}])")),
         .err = "<*>",
         .status = 1},
        {.name = "the file path is required",
         .args = {"translation", "upload", "--stop-on-error"},
         .err = usageError(R"(required flag(s) "filepath" not set)"),
         .status = 1},
        {.name = "a valid file still needs the configuration",
         .args = upload(files.write("valid.json", "[" + good + "]")),
         .err = kNotConfigured,
         .status = 1,
         .configured = false},
    };
    for (const auto& c : cases) runCase(c);
}

// Runs an upload of `content` against `stubs` and checks the printed results, in which
// "{url}" stands for the server's address, and the addresses requested.
void expectRun(const std::string& content, const std::vector<std::string>& extra, const std::vector<Stub>& stubs,
               const std::string& want, const std::vector<std::string>& wantLines) {
    // The server has to exist before the sandbox can be configured with it, and the stubs have to
    // be added before the command runs.
    StubServer server;
    for (const auto& stub : stubs) server.add(stub);
    Sandbox box;
    box.configure(server);
    // The file lies in the command's own folder here, so the relative name is enough.
    box.writeFile("t.json", content);
    auto r = box.run(upload("t.json", extra));
    // Refused, unknown and skipped elements do not change the exit status or write to the error
    // stream; they show up only in the printed results.
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "");
    // The server's address is known only at run time, so it is filled in just before the
    // comparison.
    EXPECT_EQ(r.out, fill(want, server.url()));
    // Compares the whole list, so a request sent for a skipped or unknown element, or one sent out
    // of order, fails here.
    EXPECT_EQ(server.requestLines(), wantLines);
    server.verify();
}

// Three valid elements of different kinds, so that a failure of the middle one shows both what
// came before it and what happens to the one after.
const std::string kThree = R"([{"versionPersistentId": 1, "type": "step", "name": {"en": "a"}},)"
                           R"( {"versionPersistentId": 2, "type": "row", "name": {"en": "b"}},)"
                           R"( {"versionPersistentId": 3, "type": "interaction", "name": {"en": "c"}}])";

TEST(Translation, SecondUploadRefused) {
    const std::string refused = "The server returned the following error: locked \\u0026 busy\\nRequest url: "
                                "{url}/api/persistent-row/2";
    SCOPED_TRACE("without --stop-on-error every element is tried");
    // The 409 on element 2 does not keep element 3 from being sent. The 404 has an empty body, so
    // nothing stands between `Original error: ` and the line break.
    expectRun(kThree, {},
              {reply("PATCH", "/api/persistent-step/1", 200, ""), reply("PATCH", "/api/persistent-row/2", 409, "locked & busy"),
               reply("PATCH", "/api/persistent-interaction/3", 404, "")},
              results({result(1, "step", true), result(2, "row", false, refused),
                       result(3, "interaction", false,
                              "Requested resource not found. Original error: \\nRequest url: "
                              "{url}/api/persistent-interaction/3")}),
              {"PATCH /api/persistent-step/1", "PATCH /api/persistent-row/2", "PATCH /api/persistent-interaction/3"});
    // The first trace is still in scope, so a failure in this second run prints both messages; the
    // later one names the run.
    SCOPED_TRACE("with --stop-on-error the rest is skipped");
    // Element 3 has no stub because it must not be requested, yet it still gets a record, with the
    // skip text as its detail.
    expectRun(kThree, {"--stop-on-error"},
              {reply("PATCH", "/api/persistent-step/1", 200, ""), reply("PATCH", "/api/persistent-row/2", 409, "locked & busy")},
              results({result(1, "step", true), result(2, "row", false, refused),
                       result(3, "interaction", false, "Upload skipped due to previous error")}),
              {"PATCH /api/persistent-step/1", "PATCH /api/persistent-row/2"});
}

// A type that is unknown but not empty passes the check of the file and becomes a failed result
// for that element alone. An empty type, by contrast, rejects the whole file.
TEST(Translation, UnknownKindIsNeverSent) {
    // `Step` differs from a known kind only by its capital; `<b>` needs escaping both in the
    // `type` value and in the detail that quotes it.
    const std::string content = R"([{"versionPersistentId": 1, "type": "Step", "name": {"en": "a"}},)"
                                R"( {"versionPersistentId": 2, "type": "row", "name": {"en": "b"}},)"
                                R"( {"versionPersistentId": 3, "type": "<b>", "name": {"en": "c"}}])";
    const std::string unknownTag =
        "Unknown type '\\u003cb\\u003e': expected instruction, step, row, interaction or interactionChoice";
    SCOPED_TRACE("reported, and the others still uploaded");
    // Only element 2 has an address to go to, so one stub and one request line are enough for
    // three records.
    expectRun(content, {}, {reply("PATCH", "/api/persistent-row/2", 200, "")},
              results({result(1, "Step", false, kUnknownStep), result(2, "row", true),
                       result(3, "\\u003cb\\u003e", false, unknownTag)}),
              {"PATCH /api/persistent-row/2"});
    SCOPED_TRACE("with --stop-on-error it counts as the first error");
    // Nothing is sent at all, since the first element already fails. Element 3 gets the skip text
    // and not the one for an unknown type: once an error has occurred, the kind no longer matters.
    expectRun(content, {"--stop-on-error"}, {},
              results({result(1, "Step", false, kUnknownStep),
                       result(2, "row", false, "Upload skipped due to previous error"),
                       result(3, "\\u003cb\\u003e", false, "Upload skipped due to previous error")}),
              {});
}

TEST(Translation, TransportFailureBecomesAResult) {
    // The address of a server that has shut down: the upload fails before any answer.
    std::string url;
    {
        // The server lives only inside this block; its address is copied to the outer string,
        // which outlives it.
        StubServer gone;
        url = gone.url();
    }
    Sandbox box;
    // The configuration is written by hand because there is no running server left to configure
    // the sandbox with.
    box.writeFile(".zem.yaml", "host: " + url + "\ntoken: t\n");
    box.writeFile("t.json", R"([{"versionPersistentId": 9, "type": "instruction", "name": {"en": "x"}}])");
    auto r = box.run(upload("t.json"));
    // Even a failed connection leaves the status at 0, as a refused upload does.
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "");
    // The quotes around the address are part of the detail and so appear escaped in the JSON. What
    // follows the address depends on the system's own error text and is left open with `<*>`,
    // which is why the check uses matches() and not a plain comparison.
    const std::string want = "[\n    {\n        \"versionPersistentId\": 9,\n        \"type\": \"instruction\",\n"
                             "        \"success\": false,\n        \"detail\": \"Patch \\\"" +
                             url + "/api/base-instructions/9\\\": <*>\"\n    }\n]\n";
    EXPECT_TRUE(matches(want, r.out)) << r.out;
}

TEST(Translation, Help) {
    // The default shown for `--format` is the reason most uploads in these tests can leave the
    // flag out.
    expectHelp({"translation", "upload"},
               {"--filepath string Path of the file containing the translations",
                "--format string Format of the file. Currently, only json-array is supported (default \"json-array\")",
                "--stop-on-error Stop updating translation after first error"});
}

}  // namespace
}  // namespace zem::e2e
