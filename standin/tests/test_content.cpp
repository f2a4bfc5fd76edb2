// Scenarios of the instruction content commands against the stand-in: steps, rows,
// interactions, local PDFs, share links, interaction values and translation uploads.

#include <gtest/gtest.h>

#include "driver.hpp"
#include "files.hpp"

namespace standin::scenario {
namespace {

// Builds up instruction content through zem commands and reads it back, covering steps, rows,
// interactions, local PDFs, share links, recorded values and translations. Content hangs in a
// chain, instruction to step to row to interaction, so a parent must be created before its child,
// and its id is passed on as a literal. Instruction 5 serves as the editable draft and instruction
// 2 as the published one. Every test starts its own server, which is why new steps and rows get
// the ids 4 and 5 again in the second test.
bool contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

TEST(ContentScenario, StepRowAndInteractionsOfADraft) {
    StandIn server;
    Workspace ws;
    ws.login(server);

    // The type is accepted in any of the spellings used here and stored in lower case: Tutorial
    // comes back as tutorial.
    Result step = ws.zem({"step", "create", "--instruction-id=5", "--type=Tutorial", "--name=Handover", "--lang=en"});
    ASSERT_EQ(step.status, 0) << step.err;
    EXPECT_EQ(step.json().get("id").asInt(), 4);
    EXPECT_EQ(step.json().get("type").asString(), "tutorial");

    // The bare 4 is the id of the step created above, which the row reports back as stepId.
    Result row = ws.zem({"row", "create", "4", "--header=Open issues", "--lang=en"});
    ASSERT_EQ(row.status, 0) << row.err;
    EXPECT_EQ(row.json().get("id").asInt(), 5);
    EXPECT_EQ(row.json().get("stepId").asInt(), 4);

    Result number = ws.zem({"interaction", "create", "--row-id=5", "--type=Number", "--key=open-issues", "--lang=en",
                            "--nominal-value=0", "--mandatory"});
    ASSERT_EQ(number.status, 0) << number.err;
    // A nominal value of 0 must survive as the string "0" and not be dropped as if no value had
    // been given.
    EXPECT_EQ(number.json().get("nominalValue").asString(), "0");
    EXPECT_TRUE(number.json().get("mandatory").asBool());
    Result confirm = ws.zem({"interaction", "create", "--row-id=5", "--type=confirm", "--key=signed", "--lang=en"});
    ASSERT_EQ(confirm.status, 0) << confirm.err;
    // Positions count from zero, so the second interaction of the row gets 1.
    EXPECT_EQ(confirm.json().get("position").asInt(), 1);

    Json full = ws.zem({"instruction", "get", "5", "--include-steps"}).json();
    // The size is asserted before the first step is indexed, because going on with an empty list
    // would read past its end.
    ASSERT_EQ(full.get("steps").items().size(), 1u);
    EXPECT_EQ(full.get("steps").items()[0].get("rows").items()[0].get("interactions").items().size(), 2u);
    EXPECT_EQ(ws.zem({"row", "get", "5"}).json().get("header").asString(), "Open issues");
    EXPECT_EQ(ws.zem({"interaction", "get", "5"}).json().get("key").asString(), "open-issues");

    // Instruction 2 is published, so adding a step fails. The tool's own prefix and the server's
    // reason are checked separately, which leaves the text between them free.
    Result published = ws.zem({"step", "create", "--instruction-id=2", "--type=default", "--name=x", "--lang=en"});
    EXPECT_EQ(published.status, 1);
    EXPECT_TRUE(contains(published.err, "Error creating step: ")) << published.err;
    EXPECT_TRUE(contains(published.err, "cannot be changed")) << published.err;
    // The draft has English but not German, so a German header is refused even though step 4
    // exists.
    Result german = ws.zem({"row", "create", "4", "--header=Offene Punkte", "--lang=de"});
    EXPECT_EQ(german.status, 1);
    EXPECT_TRUE(contains(german.err, "The instruction is not available in \\\"de\\\"")) << german.err;
}

TEST(ContentScenario, LocalPdfsShareLinksAndValues) {
    StandIn server;
    Workspace ws;
    ws.login(server);

    // The file is written into the workspace and then named by a relative path in the upload
    // command.
    ws.write("manual.pdf", makePdf({"Handover manual"}));
    Result uploaded = ws.zem({"lpdf", "create", "--instruction-id=5", "-f", "manual.pdf"});
    ASSERT_EQ(uploaded.status, 0) << uploaded.err;
    EXPECT_EQ(uploaded.json().get("id").asInt(), 2);
    // No file is sent this time: the local PDF is made from global PDF 1 and keeps that id in
    // globalPdfId.
    Result fromGlobal = ws.zem({"lpdf", "create", "--instruction-id=5", "--from-global=1"});
    ASSERT_EQ(fromGlobal.status, 0) << fromGlobal.err;
    EXPECT_EQ(fromGlobal.json().get("globalPdfId").asInt(), 1);

    // Only the status is checked here; the next calls rely on this step getting id 4 and its row
    // id 5.
    ASSERT_EQ(ws.zem({"step", "create", "--instruction-id=5", "--type=default", "--name=S", "--lang=en"}).status, 0);
    ASSERT_EQ(ws.zem({"row", "create", "4", "--header=Read the manual", "--lang=en"}).status, 0);
    Result attached = ws.zem({"row", "add", "lpdf", "--row-id=5", "--lpdf-id=2", "--position=0"});
    EXPECT_EQ(attached.status, 0) << attached.err;
    EXPECT_EQ(attached.err, "Attached local PDF 2 to row 5\n");
    // Row and position are the same as in the call that worked and only the PDF differs. Local PDF
    // 1 belongs to another instruction, so the refusal is about ownership.
    Result foreign = ws.zem({"row", "add", "lpdf", "--row-id=5", "--lpdf-id=1", "--position=0"});
    EXPECT_EQ(foreign.status, 1);
    EXPECT_TRUE(contains(foreign.err, "belongs to another instruction")) << foreign.err;

    Result link = ws.zem({"share-link", "instruction", "2", "-l", "de", "--display-target=firstStep"});
    ASSERT_EQ(link.status, 0) << link.err;
    // The expected link starts from server.url(), so the test does not depend on a fixed address.
    // The -l option turns into lang, and useLatestVersion=true is present without being asked for.
    EXPECT_EQ(link.json().get("link").asString(), server.url() +
                                                      "/assistant/instruction/2?useLatestVersion=true&lang=de&"
                                                      "displayTarget=firstStep");

    EXPECT_EQ(ids(ws.zem({"interaction-tag", "ls"}).json()), (std::vector<std::int64_t>{1, 2, 3}));
    // Asking for the history of value 2 returns 2 and 3, while the lookup by persistent
    // interaction 1203 below gives value 2 alone.
    EXPECT_EQ(ids(ws.zem({"interaction-value", "get", "history", "2"}).json()), (std::vector<std::int64_t>{2, 3}));
    EXPECT_EQ(ids(ws.zem({"interaction-value", "get", "by-persistent-interaction", "1203"}).json()),
              (std::vector<std::int64_t>{2}));
}

TEST(TranslationScenario, MixedFileReportsEachElement) {
    StandIn server;
    Workspace ws;
    ws.login(server);
    // Six elements of mixed types, addressed by persistent id. The third, 9999, does not exist,
    // and valid ones follow it so that the test can show whether the upload carries on after a
    // failure.
    ws.write("translations.json", R"([
        {"versionPersistentId": 1, "type": "instruction", "name": {"de": "Pumpen-Wartung", "fr": "Entretien de la pompe"}},
        {"versionPersistentId": 1001, "type": "step", "name": {"de": "Pumpe vorbereiten und sichern"}},
        {"versionPersistentId": 9999, "type": "row", "name": {"de": "Gibt es nicht"}},
        {"versionPersistentId": 1102, "type": "row", "name": {"de": "Gehäuse leeren"}},
        {"versionPersistentId": 1203, "type": "interaction", "name": {"de": "Drehmoment"}},
        {"versionPersistentId": 1301, "type": "interactionChoice", "name": {"de": "Jawohl"}}
    ])");

    Result r = ws.zem({"translation", "upload", "--filepath=translations.json"});
    // The command exits with 0 although one element fails, so a caller has to look at the success
    // flag of the single results.
    ASSERT_EQ(r.status, 0) << r.err;
    Json results = r.json();
    ASSERT_EQ(results.items().size(), 6u);
    std::vector<bool> success;
    for (const auto& item : results.items()) success.push_back(item.get("success").asBool());
    // Results keep the order of the file: the only false stands at index 2, where id 9999 was.
    EXPECT_EQ(success, (std::vector<bool>{true, true, false, true, true, true}));
    EXPECT_TRUE(contains(results.items()[2].get("detail").asString(), "Persistent row with id 9999 not found"));

    // Published instruction 2 refuses new steps, yet its names take translations.
    EXPECT_EQ(ws.zem({"instruction", "get", "2", "-l", "de"}).json().get("name").asString(), "Pumpen-Wartung");
    Json step = ws.zem({"step", "get", "1", "--lang=de"}).json();
    EXPECT_EQ(step.get("name").asString(), "Pumpe vorbereiten und sichern");
    // This row came after the failing element in the file, so reading its new header proves that
    // the upload went on.
    EXPECT_EQ(step.get("rows").items()[1].get("header").asString(), "Gehäuse leeren");

    // The same file is sent again, now halting at the first failure. Index 2 fails as before, and
    // index 3 is reported as skipped instead of being left out of the array.
    Result stopped = ws.zem({"translation", "upload", "--filepath=translations.json", "--stop-on-error"});
    ASSERT_EQ(stopped.status, 0) << stopped.err;
    Json skipped = stopped.json();
    EXPECT_EQ(skipped.items()[3].get("detail").asString(), "Upload skipped due to previous error");
}

}  // namespace
}  // namespace standin::scenario
