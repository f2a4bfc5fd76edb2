// Instruction content: steps, rows, interactions, interaction tags and interaction values.

#include <algorithm>
#include <cctype>
#include <cstdlib>

#include "server.hpp"

namespace standin {
namespace {

// Serves the tree of instruction, steps, rows and interactions. Each level is a flat collection in
// the store; a parent lists its children in order by id, and a child carries its parent's id, so
// creating a record has to write both ends. Reading goes down through stepRecord, rowRecord and
// interactionRecord with one language, while checks climb from a row to its instruction, whose
// state and languages decide what may be added. The versionPersistentId is separate from the id
// and can be shared by copies, which is how values are found across them. copySteps duplicates the
// tree below an instruction.
const Shape kTag = {{"id", 0}, {"name", ""}, {"interactionType", ""}, {"archived", false}};
const Shape kChoice = {{"id", 0}, {"key", nullptr}, {"versionPersistentId", 0}};
const Shape kHistory = {
    {"id", nullptr},   {"interactionValueId", 0}, {"updatedAt", nullptr}, {"updatedBy", nullptr},
    {"updatedByUserName", nullptr}, {"value", nullptr}, {"comment", nullptr}, {"notApplicable", false},
};

// Works byte by byte. The parameter is unsigned char because std::tolower is undefined for
// negative values, which a plain char can hold for bytes outside ASCII.
std::string lowered(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return text;
}

// The language content of `instruction` is shown in for the request.
std::string contentLocale(Store& store, std::int64_t instructionId, const std::string& lang) {
    const Json* instruction = store.byId("instructions", instructionId);
    // A missing instruction does not fail the request here; chooseLocale is then given an empty
    // value in place of the language list.
    return chooseLocale(instruction ? instruction->get("locales") : Json(), lang);
}

// The locale is passed in ready chosen, so an interaction reports the same language as the row and
// step around it.
Json interactionRecord(Store& store, const Json& stored, const std::string& locale) {
    // The comparison ignores case, so a stored "NUMBER" counts too, while the answer shows the
    // type as it is stored.
    bool number = lowered(stored.get("type").asString()) == "number";
    Json out = Json::object();
    out["id"] = stored.get("id");
    out["versionPersistentId"] = stored.get("versionPersistentId");
    out["type"] = stored.get("type");
    out["key"] = stored.get("key");
    out["mandatory"] = Json(stored.get("mandatory").asBool());
    out["allowAdditionalFeedback"] = Json(stored.get("allowAdditionalFeedback").asBool());
    out["canBeNotApplicable"] = Json(stored.get("canBeNotApplicable").asBool());
    out["position"] = Json(stored.get("position").asInt());
    out["localeCode"] = Json(locale);
    out["rowId"] = stored.get("rowId");
    // Only number interactions carry these two members; for other types they are absent, not null.
    // A missing showNominalValue counts as true.
    if (number) {
        out["nominalValue"] = stored.get("nominalValue");
        out["showNominalValue"] = Json(stored.get("showNominalValue").asBool(true));
    }
    Json tags = Json::array();
    // A tag id without a tag in the store is skipped, so the list can be shorter than tagIds.
    for (auto id : intList(stored, "tagIds"))
        if (const Json* tag = store.byId("interactionTags", id)) tags.push(shape(*tag, kTag));
    out["interactionTags"] = tags;
    Json choices = Json::array();
    for (const auto& choice : stored.get("choices").items()) choices.push(shape(choice, kChoice));
    out["interactionChoices"] = choices;
    return out;
}

Json rowRecord(Store& store, const Json& stored, const std::string& locale) {
    Json out = Json::object();
    out["id"] = stored.get("id");
    out["stepId"] = stored.get("stepId");
    // The header is stored as one text per language and answered as a single text for the chosen
    // one.
    out["header"] = Json(localized(stored.get("header"), locale, "en").asString());
    out["inCustomReport"] = Json(stored.get("inCustomReport").asBool());
    out["localeCode"] = Json(locale);
    out["versionPersistentId"] = stored.get("versionPersistentId");
    Json interactions = Json::array();
    // The order of interactionIds is the order in the answer, and ids without a record are passed
    // over.
    for (auto id : intList(stored, "interactionIds"))
        if (const Json* interaction = store.byId("interactions", id))
            interactions.push(interactionRecord(store, *interaction, locale));
    out["interactions"] = interactions;
    return out;
}

Json stepRecord(Store& store, const Json& stored, const std::string& lang) {
    // The language is settled once per step, from the instruction's languages and the requested
    // one, and handed down to the rows and interactions, so a step's answer does not mix languages
    // in its localeCode members.
    std::string locale = contentLocale(store, stored.get("instructionId").asInt(), lang);
    Json out = Json::object();
    out["id"] = stored.get("id");
    out["instructionId"] = stored.get("instructionId");
    out["name"] = Json(localized(stored.get("name"), locale, "en").asString());
    out["type"] = stored.get("type");
    out["localeCode"] = Json(locale);
    out["versionPersistentId"] = stored.get("versionPersistentId");
    Json rows = Json::array();
    for (auto id : intList(stored, "rowIds"))
        if (const Json* row = store.byId("rows", id)) rows.push(rowRecord(store, *row, locale));
    out["rows"] = rows;
    return out;
}

// Returns the stored step, so createRow can add a row id through the reference. The dereference
// relies on notFound not returning.
Json& stepOr404(Store& store, std::int64_t id) {
    Json* step = store.byId("steps", id);
    if (!step) notFound("Step", id);
    return *step;
}

Json& rowOr404(Store& store, std::int64_t id) {
    Json* row = store.byId("rows", id);
    if (!row) notFound("Row", id);
    return *row;
}

// The instruction a row belongs to.
Json& rowInstruction(Store& store, const Json& row) {
    // Climbs by way of the step, since a row does not hold the instruction's id. A missing step or
    // instruction ends the request with its own not-found error.
    return instructionOr404(store, stepOr404(store, row.get("stepId").asInt()).get("instructionId").asInt());
}

// Requires `lang` to be one of the instruction's languages.
void requireLanguage(const Json& instruction, const std::string& lang) {
    if (lang.empty()) badRequest("The language is required (query parameter lang)");
    // The match is exact, so "en" does not stand for "en-US". Callers can then store text under
    // this language knowing that the instruction lists it.
    for (const auto& locale : instruction.get("locales").items())
        if (locale.asString() == lang) return;
    badRequest("The instruction is not available in \"" + lang + "\"; add the language first");
}

void createStep(Ctx& ctx) {
    Json& instruction = instructionOr404(ctx.store, ctx.id());
    // State and language are checked before the body is read, so a locked instruction is reported
    // first, whatever the body holds.
    requireEditable(instruction);
    requireLanguage(instruction, ctx.lang());
    Json body = ctx.objectBody();
    if (!body.get("name").isString() || body.get("name").asString().empty()) badRequest("The step name is required");
    // Stored in lower case, so "Tutorial" is accepted and kept as "tutorial". A body without a
    // type is refused, as there is no default.
    std::string type = lowered(body.get("type").asString());
    if (type != "default" && type != "tutorial")
        badRequest("Unknown step type \"" + body.get("type").asString() + "\"; use default or tutorial");
    Json step = Json::object();
    step["id"] = Json(ctx.store.nextId("steps"));
    step["instructionId"] = instruction.get("id");
    step["versionPersistentId"] = Json(nextPersistentId(ctx.store));
    step["name"] = Json::object();
    // The name starts with one entry, under the request's language.
    step["name"][ctx.lang()] = body.get("name");
    step["type"] = Json(type);
    step["rowIds"] = Json::array();
    // The store gets a copy of the step, and the instruction then gets its id. Both are needed:
    // stepRecord can find the step by id without the second write, but the step list of the
    // instruction would not show it.
    ctx.store.list("steps").push_back(step);
    instruction["stepIds"].push(step.get("id"));
    stamp(ctx.store, instruction, false);
    Json out = Json::object();
    out["step"] = stepRecord(ctx.store, step, ctx.lang());
    ctx.send(out, 201);
}

void createRow(Ctx& ctx) {
    Json& step = stepOr404(ctx.store, ctx.id());
    // The instruction is looked up through the step because its state and its languages govern
    // whether the row may be added.
    Json& instruction = instructionOr404(ctx.store, step.get("instructionId").asInt());
    requireEditable(instruction);
    requireLanguage(instruction, ctx.lang());
    Json body = ctx.objectBody();
    if (!body.get("header").isString()) badRequest("The row header is required");
    Json row = Json::object();
    row["id"] = Json(ctx.store.nextId("rows"));
    row["stepId"] = step.get("id");
    row["versionPersistentId"] = Json(nextPersistentId(ctx.store));
    row["header"] = Json::object();
    row["header"][ctx.lang()] = body.get("header");
    row["inCustomReport"] = Json(body.get("inCustomReport").asBool());
    row["interactionIds"] = Json::array();
    ctx.store.list("rows").push_back(row);
    // New rows go to the end of the step. The id list on the step sets the order, not the position
    // in the rows collection.
    step["rowIds"].push(row.get("id"));
    Json out = Json::object();
    // The request's language can be used as the locale directly, as requireLanguage has made sure
    // the instruction has it.
    out["row"] = rowRecord(ctx.store, row, ctx.lang());
    ctx.send(out, 201);
}

// The interaction is built in a local record and joins the store after the last check, so a
// refused body leaves neither a partial interaction nor an id in the row.
void createInteraction(Ctx& ctx) {
    Json& row = rowOr404(ctx.store, ctx.id());
    Json& instruction = rowInstruction(ctx.store, row);
    requireEditable(instruction);
    requireLanguage(instruction, ctx.lang());
    Json body = ctx.objectBody();
    std::string type = lowered(body.get("type").asString());
    if (type != "confirm" && type != "number")
        badRequest("Unknown interaction type \"" + body.get("type").asString() + "\"; use confirm or number");
    if (!body.get("key").isString() || body.get("key").asString().empty()) badRequest("The interaction key is required");
    Json interaction = Json::object();
    interaction["id"] = Json(ctx.store.nextId("interactions"));
    interaction["versionPersistentId"] = Json(nextPersistentId(ctx.store));
    interaction["type"] = Json(type);
    interaction["key"] = body.get("key");
    // A flag that is left out becomes false, but one that is present with another type is refused
    // instead of being converted.
    for (const char* flag : {"mandatory", "allowAdditionalFeedback", "canBeNotApplicable"}) {
        if (body.has(flag) && !body.get(flag).isBool()) badRequest(std::string(flag) + " must be true or false");
        interaction[flag] = Json(body.get(flag).asBool());
    }
    // Positions count from 0: the first interaction of a row gets 0, and one added to a row that
    // has two gets 2. The count must be taken before the new id is pushed below.
    interaction["position"] = Json(std::int64_t(row.get("interactionIds").items().size()));
    interaction["rowId"] = row.get("id");
    if (type == "number") {
        const Json& nominal = body.get("nominalValue");
        // A nominal value sent as text has to be a number from start to end. For "12.5" strtod
        // stops at the terminating zero and the text passes; for "12a" it stops at the "a" and the
        // text is refused. The empty text needs its own test, because there too the stop is at the
        // terminating zero. The value is stored as it was sent, not converted.
        if (nominal.isString()) {
            char* end = nullptr;
            std::strtod(nominal.asString().c_str(), &end);
            if (nominal.asString().empty() || *end != '\0')
                badRequest("nominalValue must be a number, not \"" + nominal.asString() + "\"");
        }
        interaction["nominalValue"] = nominal;
        interaction["showNominalValue"] = Json(body.get("showNominalValue").asBool(true));
    } else if (body.has("nominalValue")) {
        badRequest("A confirm interaction has no nominal value");
    }
    interaction["tagIds"] = Json::array();
    interaction["choices"] = Json::array();
    ctx.store.list("interactions").push_back(interaction);
    // Links the interaction to its row; rowRecord goes by this list, so an interaction without it
    // would not be shown there.
    row["interactionIds"].push(interaction.get("id"));
    Json out = Json::object();
    out["interaction"] = interactionRecord(ctx.store, interaction, ctx.lang());
    ctx.send(out, 201);
}

void attachLocalPdf(Ctx& ctx) {
    // The path has two ids, the row first and the PDF second.
    Json& row = rowOr404(ctx.store, ctx.id(0));
    std::int64_t pdfId = ctx.id(1);
    const Json* pdf = ctx.store.byId("localPdfs", pdfId);
    if (!pdf) notFound("Local PDF", pdfId);
    Json& instruction = rowInstruction(ctx.store, row);
    requireEditable(instruction);
    // A local PDF is tied to one instruction, so it can be attached just to rows of that
    // instruction.
    if (pdf->get("instructionId") != instruction.get("id"))
        badRequest("Local PDF " + std::to_string(pdfId) + " belongs to another instruction");
    Json body = ctx.objectBody();
    if (!body.get("position").isInt() || body.get("position").asInt() < 0)
        badRequest("position must be a number of 0 or more");
    // The row keeps a reference to the PDF by id, along with the position as it was sent; the PDF
    // record itself is not changed.
    Json media = Json::object();
    media["type"] = Json("pdf");
    media["localPdfId"] = Json(pdfId);
    media["position"] = body.get("position");
    row["media"].push(media);
    ctx.noContent();
}

}  // namespace

// Adds to the stored value what can be derived from its history: the number of changes and the
// people who made them.
Json interactionValueRecord(Store& store, const Json& stored) {
    Json out = Json::object();
    out["id"] = stored.get("id");
    out["updatedAt"] = stored.get("updatedAt");
    out["updatedBy"] = stored.get("updatedBy");
    out["updatedByUserName"] = userName(store, stored.get("updatedBy"));
    const auto& history = stored.get("history").items();
    out["numberOfChanges"] = Json(std::int64_t(history.size()));
    // Lists each user once, in the order of their first change. Changes by users 4, 7 and 4 give
    // numberOfChanges 3 and changesBy 4, 7. A change without a user reads as -1; it is counted but
    // names nobody.
    Json changesBy = Json::array();
    std::vector<std::int64_t> seen;
    for (const auto& change : history) {
        std::int64_t by = change.get("updatedBy").asInt(-1);
        if (by < 0 || std::find(seen.begin(), seen.end(), by) != seen.end()) continue;
        seen.push_back(by);
        Json user = Json::object();
        user["id"] = Json(by);
        const Json* found = store.byId("users", by);
        // The id of a user who is no longer in the store stays in the list, with null as the
        // display name.
        user["displayName"] = found ? (found->has("displayName") ? found->get("displayName") : found->get("name")) : Json();
        changesBy.push(user);
    }
    out["changesBy"] = changesBy;
    out["interactionId"] = stored.get("interactionId");
    out["stepPosition"] = Json(stored.get("stepPosition").asInt());
    out["value"] = stored.get("value");
    out["comment"] = stored.get("comment");
    out["notApplicable"] = Json(stored.get("notApplicable").asBool());
    // A value that has no stored result is reported as "unknown", so a client can tell it from a
    // failed one.
    out["passed"] = stored.has("passed") ? stored.get("passed") : Json("unknown");
    return out;
}

// Copies the steps of `from` with their rows and interactions under new ids and returns the new
// step ids in order. It does not touch the target instruction: the caller has to put the returned
// ids into its stepIds. With keepPersistent the copies keep their versionPersistentId, so the
// persistent-interaction route finds the values of the original and the copy together; without it
// each copy gets a new one.
std::vector<std::int64_t> copySteps(Store& store, const Json& from, std::int64_t toId, bool keepPersistent) {
    std::vector<std::int64_t> stepIds;
    for (auto oldStepId : intList(from, "stepIds")) {
        const Json* oldStep = store.byId("steps", oldStepId);
        // Ids without a record are dropped at all three levels, so the new lists hold only ids of
        // records that were copied. A step with rows [10, 11] of which 11 is missing gets a copy
        // with one row.
        if (!oldStep) continue;
        Json step = *oldStep;
        // The new id is drawn before the rows are copied, because each row has to carry it as its
        // stepId; rows and interactions follow the same pattern.
        std::int64_t stepId = store.nextId("steps");
        step["id"] = Json(stepId);
        step["instructionId"] = Json(toId);
        if (!keepPersistent) step["versionPersistentId"] = Json(nextPersistentId(store));
        std::vector<std::int64_t> rowIds;
        for (auto oldRowId : intList(*oldStep, "rowIds")) {
            const Json* oldRow = store.byId("rows", oldRowId);
            if (!oldRow) continue;
            Json row = *oldRow;
            std::int64_t rowId = store.nextId("rows");
            row["id"] = Json(rowId);
            row["stepId"] = Json(stepId);
            if (!keepPersistent) row["versionPersistentId"] = Json(nextPersistentId(store));
            std::vector<std::int64_t> interactionIds;
            for (auto oldInteractionId : intList(*oldRow, "interactionIds")) {
                const Json* oldInteraction = store.byId("interactions", oldInteractionId);
                if (!oldInteraction) continue;
                Json interaction = *oldInteraction;
                std::int64_t interactionId = store.nextId("interactions");
                interaction["id"] = Json(interactionId);
                interaction["rowId"] = Json(rowId);
                if (!keepPersistent) interaction["versionPersistentId"] = Json(nextPersistentId(store));
                store.list("interactions").push_back(interaction);
                interactionIds.push_back(interactionId);
            }
            // Replaces the old ids that came along with the copied record; without this the new
            // row would point at the interactions of the original.
            row["interactionIds"] = Json::ints(interactionIds);
            store.list("rows").push_back(row);
            rowIds.push_back(rowId);
        }
        step["rowIds"] = Json::ints(rowIds);
        // The step is stored after its rows are done, and after the last read through oldStep,
        // which may not survive a change to the list it points into.
        store.list("steps").push_back(step);
        stepIds.push_back(stepId);
    }
    return stepIds;
}

void registerContentRoutes(Router& router) {
    router.add("GET", "api/instruction/{id}/step-list", [](Ctx& ctx) {
        const Json& instruction = instructionOr404(ctx.store, ctx.id());
        Json out = Json::array();
        // Answers with bare ids in step order; a client fetches the content step by step through
        // the step route.
        for (auto id : intList(instruction, "stepIds")) {
            Json ref = Json::object();
            ref["id"] = Json(id);
            out.push(ref);
        }
        ctx.send(out);
    });
    router.add("POST", "api/instruction/{id}/step-list", createStep);
    router.add("GET", "api/step/{id}", [](Ctx& ctx) {
        ctx.send(stepRecord(ctx.store, stepOr404(ctx.store, ctx.id()), ctx.lang()));
    });
    router.add("POST", "api/step/{id}/row", createRow);
    router.add("GET", "api/row/{id}", [](Ctx& ctx) {
        const Json& row = rowOr404(ctx.store, ctx.id());
        const Json& step = stepOr404(ctx.store, row.get("stepId").asInt());
        ctx.send(rowRecord(ctx.store, row, contentLocale(ctx.store, step.get("instructionId").asInt(), ctx.lang())));
    });
    router.add("PUT", "api/row/{id}/media/pdf/{id}", attachLocalPdf);
    router.add("POST", "api/row/{id}/interaction", createInteraction);
    router.add("GET", "api/interaction/{id}", [](Ctx& ctx) {
        const Json* interaction = ctx.store.byId("interactions", ctx.id());
        if (!interaction) notFound("Interaction", ctx.id());
        // The language depends on the instruction, so the route climbs from the interaction over
        // row and step. A break in that chain is answered as not found, even though the
        // interaction itself exists.
        const Json& row = rowOr404(ctx.store, interaction->get("rowId").asInt());
        const Json& step = stepOr404(ctx.store, row.get("stepId").asInt());
        std::string locale = contentLocale(ctx.store, step.get("instructionId").asInt(), ctx.lang());
        ctx.send(interactionRecord(ctx.store, *interaction, locale));
    });
    router.add("GET", "api/interaction-tag", [](Ctx& ctx) {
        Json out = Json::array();
        for (const auto& tag : ctx.store.list("interactionTags")) out.push(shape(tag, kTag));
        ctx.send(out);
    });
    router.add("GET", "api/interaction-value/{id}/history", [](Ctx& ctx) {
        const Json* value = ctx.store.byId("interactionValues", ctx.id());
        if (!value) notFound("Interaction value", ctx.id());
        Json out = Json::array();
        for (const auto& change : value->get("history").items()) {
            Json record = shape(change, kHistory);
            // These two members are filled in after shaping, as the id belongs to the enclosing
            // value and the name is looked up from the user's id.
            record["interactionValueId"] = value->get("id");
            record["updatedByUserName"] = userName(ctx.store, change.get("updatedBy"));
            out.push(record);
        }
        ctx.send(out);
    });
    router.add("GET", "api/persistent-interaction/{id}/interaction-value", [](Ctx& ctx) {
        std::int64_t persistentId = ctx.id();
        // Several interactions can share one persistent id, for instance after copySteps has kept
        // it, so all of them are collected before the values are searched.
        std::vector<std::int64_t> interactionIds;
        for (const auto& interaction : ctx.store.list("interactions"))
            if (interaction.get("versionPersistentId").asInt() == persistentId)
                interactionIds.push_back(interaction.get("id").asInt());
        // An id that no interaction carries is an error, whereas a known one without values gives
        // an empty list.
        if (interactionIds.empty()) notFound("Persistent interaction", persistentId);
        Json out = Json::array();
        for (const auto& value : ctx.store.list("interactionValues"))
            if (std::find(interactionIds.begin(), interactionIds.end(), value.get("interactionId").asInt()) !=
                interactionIds.end())
                out.push(interactionValueRecord(ctx.store, value));
        ctx.send(out);
    });
}

}  // namespace standin
