// Instructions: listing, versions and their state changes, editing, duplication, nesting,
// languages, classifier entries, share links, local PDFs and translation uploads.

#include <algorithm>
#include <regex>

#include "files.hpp"
#include "server.hpp"

namespace standin {
namespace {

// The members of an instruction in responses, with their defaults. The entries for name,
// localeCode and availableLocales are only placeholders, since instructionRecord overwrites them
// for the requested language.
const Shape kInstruction = {
    {"id", 0},
    {"name", nullptr},
    {"version", "0.1"},
    {"visible", true},
    {"hasVariables", false},
    {"progressHidden", false},
    {"state", "new"},
    {"changenotes", ""},
    {"notes", ""},
    {"createdAt", nullptr},
    {"createdBy", nullptr},
    {"createdByUserName", nullptr},
    {"updatedAt", nullptr},
    {"updatedBy", nullptr},
    {"updatedByUserName", nullptr},
    {"reviewedAt", nullptr},
    {"reviewedBy", nullptr},
    {"reviewedByUserName", nullptr},
    {"validityDate", nullptr},
    {"confidentiality", nullptr},
    {"localeCode", ""},
    {"availableLocales", nullptr},
    {"baseInstructionId", 0},
};

const Shape kLocalPdf = {
    {"id", 0},          {"type", "pdf"},          {"name", ""},        {"createdAt", nullptr},
    {"createdBy", nullptr}, {"createdByUserName", nullptr}, {"updatedAt", nullptr}, {"updatedBy", nullptr},
    {"updatedByUserName", nullptr}, {"globalPdfId", nullptr}, {"localeCode", ""}, {"instructionId", 0},
};

const std::vector<std::string> kStates = {"new", "review-new", "active", "in-edit", "review-edit", "archived", "trash"};
// The states a version can have and still count as the latest one: kStates without archived and
// trash.
const std::vector<std::string> kLatestStates = {"new", "review-new", "active", "in-edit", "review-edit"};

bool oneOf(const std::string& value, const std::vector<std::string>& values) {
    return std::find(values.begin(), values.end(), value) != values.end();
}

// Builds the response form of a stored instruction without changing the stored one. The locale is
// chosen first, because both the name and localeCode depend on it; "en" is the fallback handed to
// localized for the name.
Json instructionRecord(Store& store, const Json& stored, const std::string& lang) {
    std::string locale = chooseLocale(stored.get("locales"), lang);
    Json out = shape(stored, kInstruction);
    out["name"] = localized(stored.get("name"), locale, "en");
    out["localeCode"] = Json(locale);
    Json locales = Json::array();
    for (const auto& code : stored.get("locales").items()) {
        Json entry = Json::object();
        entry["instructionId"] = stored.get("id");
        entry["localeCode"] = code;
        locales.push(entry);
    }
    out["availableLocales"] = locales;
    fillUserNames(store, out);
    return out;
}

// Finds the versions of one instruction by their shared baseInstructionId, in list order and
// including the instruction passed in. The pointers lead to the stored records, so writing through
// them changes the store. Do not keep them while adding to the list.
std::vector<Json*> versionsOf(Store& store, const Json& instruction) {
    std::vector<Json*> out;
    for (auto& other : store.list("instructions"))
        if (other.get("baseInstructionId") == instruction.get("baseInstructionId")) out.push_back(&other);
    return out;
}

// "1.3" -> "1.4".
std::string nextMinor(const std::string& version) {
    auto dot = version.find('.');
    // A version without a dot gets its first minor number: "2" becomes "2.1".
    if (dot == std::string::npos) return version + ".1";
    // The minor part is counted as a number, not as a decimal fraction, so "1.9" is followed by
    // "1.10".
    int minor = std::atoi(version.c_str() + dot + 1);
    return version.substr(0, dot) + "." + std::to_string(minor + 1);
}

void listInstructions(Ctx& ctx) {
    std::vector<std::string> states = ctx.queryAll("states");
    // "latest" and "all" work only as the sole value. Combined with another state they fail the
    // check against kStates below and the request is rejected.
    bool latest = states.empty() || (states.size() == 1 && states[0] == "latest");
    bool all = states.size() == 1 && states[0] == "all";
    if (!latest && !all)
        for (const auto& state : states)
            if (!oneOf(state, kStates))
                badRequest("Unknown instruction state \"" + state + "\"; use latest, all or one of new, review-new, "
                           "active, in-edit, review-edit, archived, trash");
    std::string search = ctx.query("search");
    std::transform(search.begin(), search.end(), search.begin(), ::tolower);
    std::string lang = ctx.lang();

    std::vector<Json> records;
    for (const auto& instruction : ctx.store.list("instructions")) {
        const std::string& state = instruction.get("state").asString();
        // Keeps one version per instruction: the one with the highest id among those in a latest
        // state. With version 7 active and version 9 in-edit, only 9 is listed; once 9 is in the
        // trash, 7 is listed again.
        if (latest) {
            if (!oneOf(state, kLatestStates)) continue;
            bool newer = false;
            for (const auto* other : versionsOf(ctx.store, instruction))
                if (other->get("id").asInt() > instruction.get("id").asInt() &&
                    oneOf(other->get("state").asString(), kLatestStates))
                    newer = true;
            if (newer) continue;
        } else if (!all && !oneOf(state, states)) {
            continue;
        }
        if (!passesClassifierFilter(ctx, instruction)) continue;
        Json record = instructionRecord(ctx.store, instruction, lang);
        // The search looks at the name in every language, not just the one shown in the record, so
        // a German term finds an instruction that is listed in English.
        if (!search.empty()) {
            bool hit = false;
            for (const auto& key : instruction.get("name").keys()) {
                std::string name = instruction.get("name").get(key).asString();
                std::transform(name.begin(), name.end(), name.begin(), ::tolower);
                hit = hit || name.find(search) != std::string::npos;
            }
            // A name may also be stored as a plain text instead of an object of languages.
            if (instruction.get("name").isString()) {
                std::string name = instruction.get("name").asString();
                std::transform(name.begin(), name.end(), name.begin(), ::tolower);
                hit = name.find(search) != std::string::npos;
            }
            if (!hit) continue;
        }
        records.push_back(std::move(record));
    }
    // Paging comes after all filters, so that it works on the matching records alone.
    ctx.send(page(ctx, records));
}

void createInstruction(Ctx& ctx) {
    std::string lang = ctx.lang();
    // The language is required because it becomes both the key of the name and the first entry of
    // locales.
    if (lang.empty()) badRequest("The language of a new instruction is required (query parameter lang)");
    Json body = ctx.objectBody();
    if (!body.get("name").isString() || body.get("name").asString().empty())
        badRequest("The name of a new instruction is required");
    std::string type = body.has("type") ? body.get("type").asString() : "work-instruction";
    if (type != "work-instruction" && type != "checklist")
        badRequest("Unknown instruction type \"" + type + "\"; use work-instruction or checklist");
    std::int64_t id = ctx.store.nextId("instructions");
    Json created = Json::object();
    created["id"] = Json(id);
    // The first version is its own base. Later versions get a new id but keep this value, which is
    // how versionsOf finds them.
    created["baseInstructionId"] = Json(id);
    Json name = Json::object();
    name[lang] = body.get("name");
    created["name"] = name;
    created["version"] = Json("0.1");
    created["visible"] = Json(true);
    created["hasVariables"] = Json(body.get("hasVariables").asBool());
    created["progressHidden"] = Json(body.get("progressHidden").asBool());
    created["state"] = Json("new");
    created["type"] = Json(type);
    created["locales"] = Json::array();
    created["locales"].push(Json(lang));
    created["stepIds"] = Json::array();
    stamp(ctx.store, created, true);
    ctx.store.list("instructions").push_back(created);
    ctx.send(instructionRecord(ctx.store, created, lang), 201);
}

// Works in two passes: the first checks every property of the body, the second writes them. A body
// with one bad value therefore changes nothing, even if valid properties come before it.
void patchInstruction(Ctx& ctx) {
    Json& instruction = instructionOr404(ctx.store, ctx.id());
    Json body = ctx.objectBody();
    bool onlyVisibility = true;
    for (const auto& key : body.keys()) {
        const Json& value = body.get(key);
        // Visibility alone may be changed in any state. One other property in the body is enough
        // to require an editable version.
        if (key != "visible") onlyVisibility = false;
        if (key == "name" || key == "notes" || key == "changenotes") {
            if (!value.isString()) badRequest(key + " must be a text");
        } else if (key == "visible" || key == "progressHidden" || key == "hasVariables") {
            if (!value.isBool()) badRequest(key + " must be true or false");
        } else if (key == "confidentiality") {
            if (!value.isNull() && !oneOf(value.asString(), {"public", "internal", "confidential", "strictly-confidential"}))
                badRequest("Unknown confidentiality \"" + value.asString() +
                           "\"; use public, internal, confidential, strictly-confidential or null");
        } else if (key == "validityDate") {
            if (!value.isNull() && !parseTime(value.asString()))
                badRequest("validityDate must be an ISO 8601 time stamp or null, not " + value.dump());
        } else {
            // Rejecting unknown keys also protects members such as id, state and version, because
            // the second pass copies whatever keys are left straight into the stored record.
            badRequest("Unknown instruction property \"" + key + "\"");
        }
    }
    if (!onlyVisibility) requireEditable(instruction);
    if (body.has("name") && body.get("name").asString().empty()) badRequest("The name must not be empty");
    for (const auto& key : body.keys()) {
        if (key == "name") {
            // The new name replaces the text of a single locale; the names in other languages stay
            // as they are.
            std::string locale = chooseLocale(instruction.get("locales"), ctx.lang());
            if (!instruction["name"].isObject()) instruction["name"] = Json::object();
            instruction["name"][locale] = body.get(key);
        } else {
            instruction[key] = body.get(key);
        }
    }
    stamp(ctx.store, instruction, false);
    ctx.send(instructionRecord(ctx.store, instruction, ctx.lang()));
}

Json newVersion(Store& store, const Json& from, const std::string& state) {
    Json copy = from;
    std::int64_t id = store.nextId("instructions");
    copy["id"] = Json(id);
    copy["state"] = Json(state);
    copy["reviewedAt"] = Json();
    copy["reviewedBy"] = Json();
    stamp(store, copy, true);
    store.list("instructions").push_back(copy);
    Json& stored = store.list("instructions").back();
    // The copied record still lists the source's steps, so the list is replaced with the ids of
    // steps copied for the new version.
    stored["stepIds"] = Json::ints(copySteps(store, from, id, true));
    return stored;
}

// Carries out one state change. A new instruction goes from new through review-new to active as
// version 1.0. Changing an active one means an in-edit copy, which minor-change activates while
// archiving its predecessor. Each action checks the current state before it writes, so a refused
// action leaves the store unchanged.
void versioning(Ctx& ctx) {
    std::int64_t id = ctx.id();
    Json body = ctx.objectBody();
    const std::string action = body.get("action").asString();
    Json& instruction = instructionOr404(ctx.store, id);
    // Taken as a copy, so the checks and messages use the state at the start of the request.
    const std::string state = instruction.get("state").asString();
    auto require = [&](const std::string& wanted) {
        if (state != wanted)
            badRequest("The action \"" + action + "\" needs a version in the state \"" + wanted + "\"; instruction " +
                           std::to_string(id) + " is \"" + state + "\"",
                       1102);
    };
    auto review = [&](Json& target) {
        target["reviewedAt"] = Json(nowText());
        target["reviewedBy"] = Json(actingUser(ctx.store));
    };
    if (action == "edit") {
        require("active");
        // Only one version may be in the works at a time; otherwise two drafts could start from
        // the same active version and one would lack the other's changes.
        for (const auto* other : versionsOf(ctx.store, instruction))
            if (oneOf(other->get("state").asString(), {"in-edit", "review-edit", "new", "review-new"}))
                badRequest("Instruction " + std::to_string(other->get("id").asInt()) +
                               " is already an editable version of this instruction",
                           1103);
        Json copy = newVersion(ctx.store, instruction, "in-edit");
        // Returns early because the new copy is the result. The active version stays in force and
        // must not be stamped as changed.
        return ctx.send(instructionRecord(ctx.store, copy, ctx.lang()), 201);
    }
    if (action == "propose-new") {
        require("new");
        instruction["state"] = Json("review-new");
    } else if (action == "accept-new") {
        require("review-new");
        instruction["state"] = Json("active");
        instruction["version"] = Json("1.0");
        review(instruction);
    } else if (action == "minor-change") {
        require("in-edit");
        // The old active version has to be archived before this one is activated. versionsOf
        // includes this version too, so in the reverse order the loop would archive it as well.
        for (auto* other : versionsOf(ctx.store, instruction))
            if (other->get("state").asString() == "active") (*other)["state"] = Json("archived");
        instruction["state"] = Json("active");
        instruction["version"] = Json(nextMinor(instruction.get("version").asString()));
        review(instruction);
    } else if (action == "archive-active" || action == "archive-trash") {
        require(action == "archive-active" ? "active" : "trash");
        // The loop also reaches the addressed version, so its state needs no separate assignment.
        for (auto* other : versionsOf(ctx.store, instruction))
            if (oneOf(other->get("state").asString(), {"active", "trash"})) (*other)["state"] = Json("archived");
    } else if (action == "trash") {
        // Two states are allowed here, which the require helper cannot express, as it compares
        // with just one.
        if (state != "new" && state != "in-edit")
            badRequest("Only versions in the state \"new\" or \"in-edit\" can be moved to the trash", 1102);
        instruction["state"] = Json("trash");
    } else {
        badRequest("Unknown versioning action \"" + action +
                       "\"; use edit, propose-new, accept-new, minor-change, archive-active, archive-trash or trash",
                   1104);
    }
    // Only the addressed version is stamped; other versions archived above keep their stamps.
    stamp(ctx.store, instruction, false);
    ctx.send(instructionRecord(ctx.store, instruction, ctx.lang()));
}

// Makes an independent instruction, unlike newVersion: the copy is its own base, so it shares no
// history with the original and starts again as new with version 0.1. Everything not reset here,
// such as the locales, is taken over.
void duplicate(Ctx& ctx) {
    // A copy rather than a reference, since the original is still needed after the push_back
    // below, which may move the elements of the list.
    const Json original = instructionOr404(ctx.store, ctx.id());
    std::int64_t id = ctx.store.nextId("instructions");
    Json copy = original;
    copy["id"] = Json(id);
    copy["baseInstructionId"] = Json(id);
    copy["state"] = Json("new");
    copy["version"] = Json("0.1");
    copy["reviewedAt"] = Json();
    copy["reviewedBy"] = Json();
    // Marks the name in each language: "Pump" and "Pumpe" become "Pump (copy)" and "Pumpe (copy)".
    // A name stored as plain text stays unchanged.
    if (copy["name"].isObject())
        for (const auto& key : original.get("name").keys())
            copy["name"][key] = Json(original.get("name").get(key).asString() + " (copy)");
    stamp(ctx.store, copy, true);
    ctx.store.list("instructions").push_back(copy);
    Json& stored = ctx.store.list("instructions").back();
    stored["stepIds"] = Json::ints(copySteps(ctx.store, original, id, false));
    ctx.send(instructionRecord(ctx.store, stored, ctx.lang()), 201);
}

void nest(Ctx& ctx) {
    Json& instruction = instructionOr404(ctx.store, ctx.id());
    requireEditable(instruction);
    Json body = ctx.objectBody();
    const Json& position = body.get("position");
    if (!position.isInt() || position.asInt() < 0) badRequest("position must be a number of 0 or more");
    // A position equal to the number of steps is valid and means behind the last step: with 3
    // steps, 0 to 3 are accepted and 4 is refused.
    if (position.asInt() > std::int64_t(instruction.get("stepIds").items().size()))
        badRequest("position " + std::to_string(position.asInt()) + " lies behind the last step of the instruction");
    if (!body.get("instructions").isArray() || body.get("instructions").items().empty())
        badRequest("instructions must be a non-empty list");
    // Entries are gathered here first and added to the instruction only when every child has
    // passed, so one bad child leaves the instruction unchanged. They share one position and keep
    // the order of the request.
    Json added = Json::array();
    for (const auto& child : body.get("instructions").items()) {
        Json entry = Json::object();
        entry["position"] = position;
        // If a child gives both identifiers, instructionId wins and baseInstructionId is ignored.
        if (child.has("instructionId")) {
            std::int64_t childId = child.get("instructionId").asInt();
            // Called only for its check; an unknown id ends the request here.
            instructionOr404(ctx.store, childId);
            if (childId == instruction.get("id").asInt()) badRequest("An instruction cannot be nested in itself");
            entry["instructionId"] = Json(childId);
            entry["useLatestInstruction"] = Json(child.get("useLatestInstruction").asBool());
        } else if (child.has("baseInstructionId")) {
            std::int64_t baseId = child.get("baseInstructionId").asInt();
            bool known = false;
            for (const auto& other : ctx.store.list("instructions"))
                known = known || other.get("baseInstructionId").asInt() == baseId;
            if (!known) notFound("Base instruction", baseId);
            // Comparing the bases rules out every version of this instruction, not only the one
            // being edited.
            if (baseId == instruction.get("baseInstructionId").asInt())
                badRequest("An instruction cannot be nested in itself");
            entry["baseInstructionId"] = Json(baseId);
        } else {
            badRequest("Each nested instruction needs instructionId or baseInstructionId");
        }
        added.push(entry);
    }
    for (auto& entry : added.items()) instruction["nestedInstructions"].push(entry);
    stamp(ctx.store, instruction, false);
    ctx.noContent();
}

// Adds or removes a locale code in the instruction's list. Names are not touched: an added
// language has no text of its own yet, and a removed one leaves its text in the stored name.
void changeLanguage(Ctx& ctx, bool add) {
    Json& instruction = instructionOr404(ctx.store, ctx.id());
    requireEditable(instruction);
    std::string code = ctx.params.at(1);
    static const std::regex kLocale("[a-z]{2}(-[A-Z]{2})?");
    // The whole code must match, and case counts: "de" and "en-GB" pass, "en-gb" and "deu" do not.
    if (!std::regex_match(code, kLocale)) badRequest("\"" + code + "\" is not a locale code such as de or en-GB");
    Json& locales = instruction["locales"];
    bool present = false;
    for (const auto& locale : locales.items()) present = present || locale.asString() == code;
    if (add) {
        if (present) conflict("The instruction is already available in \"" + code + "\"");
        locales.push(Json(code));
    } else {
        if (!present) throw ApiError{404, "The instruction is not available in \"" + code + "\""};
        // Keeps the list from becoming empty, so chooseLocale still has a language to choose from.
        if (locales.items().size() == 1) badRequest("The last language of an instruction cannot be removed");
        auto& items = locales.items();
        std::erase_if(items, [&](const Json& locale) { return locale.asString() == code; });
    }
    stamp(ctx.store, instruction, false);
    ctx.noContent();
}

void shareLink(Ctx& ctx) {
    const Json& instruction = instructionOr404(ctx.store, ctx.id());
    auto latest = boolQuery(ctx, "useLatestVersion");
    // This tests whether the parameter was given, not its value, so an explicit false is accepted
    // and written into the link.
    if (!latest) badRequest("useLatestVersion is required");
    std::string target = ctx.query("displayTarget");
    if (!target.empty() && target != "cardView" && target != "firstStep")
        badRequest("displayTarget must be cardView or firstStep, not \"" + target + "\"");
    std::string lang = ctx.lang();
    if (!lang.empty()) {
        bool known = false;
        // A link may only name a language the instruction has. Without lang, the parameter is left
        // out of the link.
        for (const auto& locale : instruction.get("locales").items()) known = known || locale.asString() == lang;
        if (!known) badRequest("The instruction is not available in \"" + lang + "\"");
    }
    std::string link = ctx.baseUrl() + "/assistant/instruction/" + std::to_string(instruction.get("id").asInt()) +
                       "?useLatestVersion=" + (*latest ? "true" : "false");
    if (!lang.empty()) link += "&lang=" + lang;
    if (!target.empty()) link += "&displayTarget=" + target;
    Json out = Json::object();
    out["link"] = Json(link);
    ctx.send(out);
}

Json localPdfRecord(Store& store, const Json& stored) {
    Json out = shape(stored, kLocalPdf);
    fillUserNames(store, out);
    return out;
}

// Stores the record in localPdfs and the bytes in blobs, tied together by the id in the blob's
// key. Both ways of adding a PDF end here: an upload passes null as globalPdfId, a copy of a
// global PDF passes its id. The bytes are stored again for each local PDF, so it has a file of its
// own.
void createLocalPdf(Ctx& ctx, const std::string& name, const std::string& bytes, const Json& globalPdfId) {
    const Json& instruction = instructionOr404(ctx.store, ctx.id());
    Json created = Json::object();
    std::int64_t id = ctx.store.nextId("localPdfs");
    created["id"] = Json(id);
    created["type"] = Json("pdf");
    created["name"] = Json(name);
    created["globalPdfId"] = globalPdfId;
    created["localeCode"] = Json(chooseLocale(instruction.get("locales"), ctx.lang()));
    created["instructionId"] = instruction.get("id");
    stamp(ctx.store, created, true);
    ctx.store.list("localPdfs").push_back(created);
    ctx.store.blobs["local-pdf/" + std::to_string(id)] = Blob{"application/pdf", bytes};
    ctx.send(localPdfRecord(ctx.store, created), 201);
}

// PATCH of a translated name: the text member `field` of the `collection` elements whose `key`
// equals the path's identifier (rows keep their name as "header").
Handler translate(const char* collection, const char* key, const char* what, const char* field = "name") {
    // The handler captures the arguments by value. They are pointers to text, so callers must pass
    // string literals or other text that outlives the router.
    return [=](Ctx& ctx) {
        std::int64_t id = ctx.id();
        Json body = ctx.objectBody();
        const Json& name = body.get("name");
        if (!name.isObject()) badRequest("name must be an object of locale codes and texts");
        for (const auto& locale : name.keys())
            if (!name.get(locale).isString()) badRequest("The name in \"" + locale + "\" must be a text");
        bool found = false;
        // Runs for every match, not just the first. Versions share the identifier, so a new name
        // reaches all of them: with base 7 and versions 7 and 12, both records change.
        auto apply = [&](Json& target) {
            found = true;
            Json& texts = target[field];
            // A plain text is kept as the English name before the new ones are merged in: "Pump"
            // with a German "Pumpe" becomes an object with both. Languages not in the request keep
            // their texts.
            if (!texts.isObject()) {
                Json previous = texts;
                texts = Json::object();
                if (previous.isString()) texts["en"] = previous;
            }
            for (const auto& locale : name.keys()) texts[locale] = name.get(locale);
        };
        for (auto& item : ctx.store.list(collection)) {
            // "choice" is not a member name but a switch: choices lie inside their interaction, so
            // the search goes one level deeper and compares their versionPersistentId.
            if (std::string_view(key) == "choice") {
                for (auto& choice : item["choices"].items())
                    if (choice.get("versionPersistentId").asInt() == id) apply(choice);
            } else if (item.get(key).asInt(-1) == id) {
                apply(item);
            }
        }
        if (!found) notFound(what, id);
        ctx.noContent();
    };
}

}  // namespace

void registerInstructionRoutes(Router& router) {
    router.add("GET", "api/instruction/?", listInstructions);
    router.add("POST", "api/instruction/?", createInstruction);
    router.add("GET", "api/instruction/{id}", [](Ctx& ctx) {
        ctx.send(instructionRecord(ctx.store, instructionOr404(ctx.store, ctx.id()), ctx.lang()));
    });
    router.add("PATCH", "api/instruction/{id}", patchInstruction);
    router.add("GET", "api/instruction/{id}/history", [](Ctx& ctx) {
        const Json& instruction = instructionOr404(ctx.store, ctx.id());
        Json out = Json::array();
        // The history holds versions in all states, including archived and trash, in the order of
        // the store's list.
        for (const auto* version : versionsOf(ctx.store, instruction))
            out.push(instructionRecord(ctx.store, *version, ctx.lang()));
        ctx.send(out);
    });
    router.add("POST", "api/instruction/{id}/versioning", versioning);
    router.add("POST", "api/instruction/{id}/copy", duplicate);
    router.add("POST", "api/instruction/{id}/instructions", nest);
    // The same function serves both methods; the flag decides whether the locale is added or
    // removed.
    router.add("POST", "api/instruction/{id}/lang/{name}", [](Ctx& ctx) { changeLanguage(ctx, true); });
    router.add("DELETE", "api/instruction/{id}/lang/{name}", [](Ctx& ctx) { changeLanguage(ctx, false); });
    router.add("GET", "api/instruction/{id}/external-classifier-entry", [](Ctx& ctx) {
        ctx.send(attachedEntries(ctx.store, instructionOr404(ctx.store, ctx.id())));
    });
    router.add("GET", "api/internal-shared-link/instruction/{id}", shareLink);

    router.add("POST", "api/instruction/{id}/local-pdf/?", [](Ctx& ctx) {
        Upload upload = uploadedFile(ctx);
        if (upload.type != "application/pdf") badRequest("A local PDF must be a PDF file, not " + upload.type);
        createLocalPdf(ctx, upload.filename, upload.bytes, Json());
    });
    router.add("POST", "api/instruction/{id}/local-pdf/from-global/{id}", [](Ctx& ctx) {
        // The path has two identifiers: index 1 is the global PDF, while createLocalPdf reads the
        // instruction from the first.
        std::int64_t globalId = ctx.id(1);
        const Json* global = ctx.store.byId("globalPdfs", globalId);
        if (!global) notFound("Global PDF", globalId);
        std::string name = global->get("name").asString();
        const Blob& file = storedFile(ctx.store, "global-pdf/" + std::to_string(globalId),
                                      [&] { return Blob{"application/pdf", makePdf({name})}; });
        createLocalPdf(ctx, name, file.bytes, Json(globalId));
    });

    // These routes address something by the identifier its versions have in common, not by the id
    // of one record. Rows pass "header" because that is where their name is stored.
    router.add("PATCH", "api/base-instructions/{id}", translate("instructions", "baseInstructionId", "Base instruction"));
    router.add("PATCH", "api/persistent-step/{id}", translate("steps", "versionPersistentId", "Persistent step"));
    router.add("PATCH", "api/persistent-row/{id}", translate("rows", "versionPersistentId", "Persistent row", "header"));
    router.add("PATCH", "api/persistent-interaction/{id}",
               translate("interactions", "versionPersistentId", "Persistent interaction"));
    router.add("PATCH", "api/persistent-interaction-choice/{id}",
               translate("interactions", "choice", "Persistent interaction choice"));
}

}  // namespace standin
