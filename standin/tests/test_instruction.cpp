// Scenarios of the instruction commands against the stand-in.

#include <gtest/gtest.h>

#include "driver.hpp"

namespace standin::scenario {
namespace {

// Follows instructions through their life with zem commands: created, updated, published, reopened
// as a new version, duplicated and archived. Versions of one instruction have different ids and
// are tied together by baseInstructionId. The steps within a test build on one another, since
// later calls name ids that earlier ones produced. Every test has a server of its own, so id 7 is
// the first new instruction in two of them.
bool contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

TEST(InstructionScenario, CreateUpdatePublishAndEditAgain) {
    StandIn server;
    Workspace ws;
    ws.login(server);

    Result created = ws.zem({"instruction", "create", "--name=Valve check", "--lang=en"});
    ASSERT_EQ(created.status, 0) << created.err;
    Json draft = created.json();
    EXPECT_EQ(draft.get("id").asInt(), 7);
    EXPECT_EQ(draft.get("state").asString(), "new");
    // The first version is its own base, 7 pointing to 7; later versions keep pointing to it.
    EXPECT_EQ(draft.get("baseInstructionId").asInt(), 7);

    Result updated = ws.zem({"instruction", "update", "7", "--name=Valve check, line 3", "--notes=Torque first"});
    ASSERT_EQ(updated.status, 0) << updated.err;
    EXPECT_EQ(updated.json().get("id").asInt(), 7);
    EXPECT_EQ(updated.json().get("name").asString(), "Valve check, line 3");
    // The text given with --notes does not end up in changenotes, which gets a standard sentence
    // from the tool.
    EXPECT_EQ(updated.json().get("changenotes").asString(), "Changes applied with the zem tool.");

    Result published = ws.zem({"instruction", "publish", "7"});
    ASSERT_EQ(published.status, 0) << published.err;
    EXPECT_EQ(published.json().get("state").asString(), "active");
    EXPECT_EQ(published.json().get("version").asString(), "1.0");
    // Publishing appends its sentence on a new line and keeps the one left by the update.
    EXPECT_EQ(published.json().get("changenotes").asString(),
              "Changes applied with the zem tool.\nInstruction published with the zem tool.");

    // An active version is not changed in place: update opens a new in-edit version.
    Result edited = ws.zem({"instruction", "update", "7", "--notes=Check the seal too"});
    ASSERT_EQ(edited.status, 0) << edited.err;
    EXPECT_EQ(edited.json().get("id").asInt(), 8);
    EXPECT_EQ(edited.json().get("state").asString(), "in-edit");
    // Version 8 still names 7 as its base, which is how the two stay linked.
    EXPECT_EQ(edited.json().get("baseInstructionId").asInt(), 7);

    // The command names 7, but the open version 8 is the one changed and published. No third
    // version appears, and the number moves from 1.0 to 1.1.
    Result republished = ws.zem({"instruction", "update", "7", "--name=Valve check (2027)", "--publish"});
    ASSERT_EQ(republished.status, 0) << republished.err;
    EXPECT_EQ(republished.err, "");
    EXPECT_EQ(republished.json().get("id").asInt(), 8);
    EXPECT_EQ(republished.json().get("state").asString(), "active");
    EXPECT_EQ(republished.json().get("version").asString(), "1.1");

    Result history = ws.zem({"instruction", "ls", "--all", "--search=valve"});
    ASSERT_EQ(history.status, 0) << history.err;
    Json versions = history.json();
    // Asserting the ids first makes sure that items()[0] exists and is version 7, which publishing
    // version 8 has archived.
    ASSERT_EQ(ids(versions), (std::vector<std::int64_t>{7, 8}));
    EXPECT_EQ(versions.items()[0].get("state").asString(), "archived");
    // Without --all the archived version 7 drops out and 8 remains.
    EXPECT_EQ(ids(ws.zem({"instruction", "ls", "--search=valve"}).json()), (std::vector<std::int64_t>{8}));

    Result again = ws.zem({"instruction", "publish", "8"});
    EXPECT_EQ(again.status, 1);
    // The whole message is compared, including the line end, so any change in wording breaks this
    // check.
    EXPECT_EQ(again.err, "Cannot publish instruction 8 in state active\n");

    // Instruction 6 is in a state that offers neither an active nor an editable version, so update
    // has nothing to work on.
    Result refused = ws.zem({"instruction", "update", "6", "--name=x"});
    EXPECT_EQ(refused.status, 1);
    EXPECT_EQ(refused.err, "Cannot find an active or editable instruction.\n");
}

TEST(InstructionScenario, GetWithStepsInTwoLanguages) {
    StandIn server;
    Workspace ws;
    ws.login(server);

    Result de = ws.zem({"instruction", "get", "2", "--include-steps", "--lang=de"});
    ASSERT_EQ(de.status, 0) << de.err;
    Json instruction = de.json();
    EXPECT_EQ(instruction.get("name").asString(), "Pumpenwartung");
    EXPECT_EQ(instruction.get("localeCode").asString(), "de");
    const auto& steps = instruction.get("steps").items();
    // This guards the access to steps[1] further down.
    ASSERT_EQ(steps.size(), 2u);
    EXPECT_EQ(steps[0].get("name").asString(), "Pumpe vorbereiten");
    EXPECT_EQ(steps[1].get("rows").items()[0].get("header").asString(), "Neue Dichtung einsetzen");
    const Json& torque = steps[1].get("rows").items()[0].get("interactions").items()[0];
    EXPECT_EQ(torque.get("key").asString(), "torque");
    EXPECT_EQ(torque.get("interactionTags").items()[0].get("name").asString(), "measurement");

    // With no language given the names come back in English, although the same instruction also
    // has German ones.
    Json en = ws.zem({"instruction", "get", "2", "--include-steps"}).json();
    EXPECT_EQ(en.get("steps").items()[0].get("name").asString(), "Prepare the pump");
    EXPECT_EQ(ws.zem({"instruction", "get", "5", "--include-steps"}).json().get("steps").items().size(), 0u);

    Result missing = ws.zem({"instruction", "get", "99"});
    EXPECT_EQ(missing.status, 1);
    EXPECT_TRUE(contains(missing.err, "Instruction with id 99 not found")) << missing.err;
}

TEST(InstructionScenario, DuplicateVisibilityArchiveNestingLanguagesAndEntries) {
    StandIn server;
    Workspace ws;
    ws.login(server);

    // The copy starts in state new although its source is published, and its name gains the suffix
    // " (copy)".
    Result copy = ws.zem({"instruction", "duplicate", "2"});
    ASSERT_EQ(copy.status, 0) << copy.err;
    EXPECT_EQ(copy.json().get("name").asString(), "Pump maintenance (copy)");
    EXPECT_EQ(copy.json().get("state").asString(), "new");
    // The copy has id 7 and carries both steps of the original, so the duplicate covers the
    // content as well as the head data.
    EXPECT_EQ(ws.zem({"instruction", "get", "7", "--include-steps"}).json().get("steps").items().size(), 2u);

    // Visibility can be switched on the active instruction 2, whose content is closed to changes.
    Result hidden = ws.zem({"instruction", "visible", "2", "--visible=false"});
    ASSERT_EQ(hidden.status, 0) << hidden.err;
    EXPECT_FALSE(hidden.json().get("visible").asBool());

    EXPECT_EQ(ws.zem({"instruction", "archive", "6"}).status, 0);
    // A draft cannot be archived: the message names active and trash as the states that allow it.
    Result draftArchive = ws.zem({"instruction", "archive", "5"});
    EXPECT_EQ(draftArchive.status, 1);
    EXPECT_EQ(draftArchive.err, "Instruction not in the state active or trash\n");

    // The target is the copy, which can be edited and has two steps. Position 1 fits in there,
    // while position 5 below lies past the end and is refused.
    Result nested = ws.zem({"instruction", "add", "instruction", "--instruction-id=7", "--position=1",
                            "--child-base-instruction-ids=4"});
    EXPECT_EQ(nested.status, 0) << nested.err;
    Result behind = ws.zem({"instruction", "add", "instruction", "--instruction-id=7", "--position=5",
                            "--child-instruction-ids=4"});
    EXPECT_EQ(behind.status, 1);
    EXPECT_TRUE(contains(behind.err, "lies behind the last step")) << behind.err;

    EXPECT_EQ(ws.zem({"instruction", "add", "language", "--instruction-id=5", "--locale-code=fr"}).status, 0);
    // The draft began with one language, so adding French makes two. Adding it a second time
    // fails.
    EXPECT_EQ(ws.zem({"instruction", "get", "5"}).json().get("availableLocales").items().size(), 2u);
    Result twice = ws.zem({"instruction", "add", "language", "--instruction-id=5", "--locale-code=fr"});
    EXPECT_EQ(twice.status, 1);
    EXPECT_EQ(ws.zem({"instruction", "remove", "language", "--instruction-id=5", "--locale-code=fr"}).status, 0);

    Result onActive = ws.zem({"instruction", "add", "classifier-entry", "--instruction-id=2", "--classifier-entry-ids=2"});
    EXPECT_EQ(onActive.status, 1);
    EXPECT_TRUE(contains(onActive.err, "cannot be changed")) << onActive.err;
    // Entry 999 is unknown, yet the command succeeds; the next check shows that only entry 2 was
    // attached.
    EXPECT_EQ(ws.zem({"instruction", "add", "classifier-entry", "--instruction-id=5", "--classifier-entry-ids=2,999"}).status, 0);
    EXPECT_EQ(ids(ws.zem({"instruction", "get", "classifier-entry", "5"}).json()), (std::vector<std::int64_t>{2}));
    // Instruction 4 carries entry 2 from the start, and 5 has just received it.
    EXPECT_EQ(ids(ws.zem({"instruction", "ls", "--classifier-entry-ids=2"}).json()), (std::vector<std::int64_t>{4, 5}));
    EXPECT_EQ(ws.zem({"instruction", "remove", "classifier-entry", "--instruction-id=5", "--classifier-entry-ids=2"}).status, 0);
    // The raw output is compared to show that an empty result is still printed as a JSON array and
    // not as nothing.
    EXPECT_EQ(ws.zem({"instruction", "get", "classifier-entry", "5"}).out, "[]\n");
}

}  // namespace
}  // namespace standin::scenario
