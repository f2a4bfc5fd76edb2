// External classifiers, classifier filters and classifier entries, and the one endpoint that
// attaches entries to or detaches them from instructions, orders, progresses and global media.

#include <algorithm>
#include <map>

#include "server.hpp"

namespace standin {
namespace {

// Keeps classifiers, their filters and their entries in the shared store and answers requests
// about them. A classifier names the columns its entries may use, and both creating and patching
// an entry go through checkData, which holds the data to those columns and yields the entry's
// name. Assets refer to entries through their own classifierEntryIds list; assign edits those
// lists, and deleteEntry searches them to refuse an entry that is still attached. Handlers make
// their checks before they write, so a refused request leaves the stored records as they were.
// registerClassifierRoutes binds it all to paths.
const Shape kClassifier = {
    {"id", 0},           {"name", ""},          {"level", nullptr},   {"mainProperty", nullptr},
    {"primaryKeyProperty", nullptr}, {"columns", nullptr}, {"createdAt", ""}, {"createdBy", nullptr},
    {"createdByUserName", nullptr}, {"updatedAt", ""}, {"updatedBy", nullptr}, {"updatedByUserName", nullptr},
    {"archived", false},
};

const Shape kFilter = {
    {"id", 0},          {"name", ""},        {"selectedClassifierEntryIds", nullptr}, {"selectedClassifierIds", nullptr},
    {"includeClassifierParents", false}, {"includeClassifierChildren", false}, {"classifierCombination", "intersection"},
    {"createdAt", nullptr}, {"createdBy", nullptr}, {"createdByUserName", nullptr}, {"updatedAt", nullptr},
    {"updatedBy", nullptr}, {"updatedByUserName", nullptr}, {"archived", false},
};

// The asset kinds of an assignment and the collections that hold them.
const std::map<std::string, std::string> kAssetCollections = {
    {"globalImage", "globalImages"}, {"globalPart", "globalParts"}, {"globalPdf", "globalPdfs"},
    {"globalVideo", "globalVideos"}, {"instruction", "instructions"}, {"order", "orders"},
    {"progress", "progresses"},
};

// Returns the stored classifier itself, so the PUT route can change it through the reference. The
// dereference relies on notFound not returning.
Json& classifierOr404(Store& store, std::int64_t id) {
    Json* found = store.byId("classifiers", id);
    if (!found) notFound("External classifier", id);
    return *found;
}

Json& entryOr404(Store& store, std::int64_t id) {
    Json* found = store.byId("classifierEntries", id);
    if (!found) notFound("External classifier entry", id);
    return *found;
}

Json classifierRecord(Store& store, const Json& stored) {
    Json out = shape(stored, kClassifier);
    fillUserNames(store, out);
    return out;
}

// Checks `data` against the columns of `classifier` and returns the entry's name.
Json checkData(Store& store, const Json& classifier, const Json& data, std::int64_t entryId) {
    if (!data.isObject()) badRequest("data must be a JSON object");
    const Json& columns = classifier.get("columns");
    // Each key has to match a column exactly, and its value must be a single text, number, boolean
    // or null. Columns that the data leaves out are accepted here; the primary key is checked
    // separately below.
    for (const auto& key : data.keys()) {
        bool known = false;
        for (const auto& column : columns.items()) known = known || column.asString() == key;
        if (!known)
            badRequest("The classifier \"" + classifier.get("name").asString() + "\" has no property \"" + key +
                           "\"; its properties are " + columns.dump(),
                       1501);
        const Json& value = data.get(key);
        if (value.isObject() || value.isArray())
            badRequest("The value of \"" + key + "\" must be a text, number or boolean; entries are flat", 1502);
    }
    // A classifier without a primary key property skips this block, so its entries may repeat each
    // other. Otherwise the key is required and unique within the classifier, archived entries
    // included. Comparing against entryId lets an entry keep its own key when it is patched.
    const std::string& primary = classifier.get("primaryKeyProperty").asString();
    if (!primary.empty()) {
        if (!data.has(primary)) badRequest("The primary key property \"" + primary + "\" is required", 1503);
        for (const auto& other : store.list("classifierEntries"))
            if (other.get("externalClassifierId") == classifier.get("id") && other.get("id").asInt() != entryId &&
                other.get("data").get(primary) == data.get(primary))
                conflict("An entry with " + primary + " " + data.get(primary).dump() + " exists already (id " +
                         std::to_string(other.get("id").asInt()) + ")");
    }
    // The name is the value of the main property as text: "Steel" stays as it is and the number 42
    // becomes "42". When the data has no such value the name is null.
    const Json& main = data.get(classifier.get("mainProperty").asString());
    return main.isString() ? main : main.isNull() ? Json() : Json(main.dump());
}

void listEntries(Ctx& ctx) {
    std::string mode = archiveMode(ctx, "archived", "exclude");
    std::string key = ctx.query("key"), value = ctx.query("value");
    // Zero stands for no restriction to one classifier. Any other id has to exist, so an unknown
    // classifier is an error and not an empty list.
    std::int64_t classifierId = ctx.hasQuery("externalClassifierId") ? std::atoll(ctx.query("externalClassifierId").c_str()) : 0;
    if (classifierId) classifierOr404(ctx.store, classifierId);
    // Query values arrive as text, so a stored number or boolean is compared in its JSON form; 42
    // matches value=42.
    auto text = [](const Json& v) { return v.isString() ? v.asString() : v.dump(); };
    std::vector<Json> records;
    for (const auto& entry : ctx.store.list("classifierEntries")) {
        if (!passesArchiveMode(mode, entry.get("archived").asBool())) continue;
        if (classifierId && entry.get("externalClassifierId").asInt() != classifierId) continue;
        const Json& data = entry.get("data");
        // Key and value together test one property, key alone asks whether the property is there,
        // and value alone searches all properties. For the data {"color": "red", "size": 42},
        // key=size with value=42 matches, value=red matches, and key=red does not.
        if (!key.empty() && !value.empty()) {
            if (!data.has(key) || text(data.get(key)) != value) continue;
        } else if (!key.empty()) {
            if (!data.has(key)) continue;
        } else if (!value.empty()) {
            bool hit = false;
            for (const auto& k : data.keys()) hit = hit || text(data.get(k)) == value;
            if (!hit) continue;
        }
        records.push_back(classifierEntryRecord(ctx.store, entry));
    }
    ctx.send(page(ctx, records));
}

void createEntry(Ctx& ctx) {
    Json body = ctx.objectBody();
    if (!body.get("externalClassifierId").isInt()) badRequest("externalClassifierId is required");
    const Json& classifier = classifierOr404(ctx.store, body.get("externalClassifierId").asInt());
    if (classifier.get("archived").asBool()) badRequest("Entries cannot be added to an archived classifier");
    // The id is needed before checkData runs, which leaves the entry with this id out of its
    // duplicate search. The entry is not in the store yet, so all stored entries are compared.
    std::int64_t id = ctx.store.nextId("classifierEntries");
    Json entry = Json::object();
    entry["id"] = Json(id);
    entry["name"] = checkData(ctx.store, classifier, body.get("data"), id);
    entry["externalClassifierId"] = classifier.get("id");
    entry["data"] = body.get("data");
    entry["archived"] = Json(false);
    // The flag is true for a new record and false for a changed one, as in patchEntry.
    stamp(ctx.store, entry, true);
    ctx.store.list("classifierEntries").push_back(entry);
    ctx.send(classifierEntryRecord(ctx.store, entry), 201);
}

void patchEntry(Ctx& ctx) {
    Json& entry = entryOr404(ctx.store, ctx.id());
    Json body = ctx.objectBody();
    // Just these two members can be patched. The entry's classifier stays fixed, since the data
    // has been checked against that classifier's columns.
    for (const auto& key : body.keys())
        if (key != "data" && key != "archived") badRequest("Unknown classifier entry property \"" + key + "\"");
    if (body.has("archived") && !body.get("archived").isBool()) badRequest("archived must be true or false");
    if (body.has("data")) {
        const Json& classifier = classifierOr404(ctx.store, entry.get("externalClassifierId").asInt());
        // The new data replaces the old as a whole, so it has to be complete, primary key
        // included. The name is worked out again because it comes from the data. The right side of
        // the assignment runs first, so a refusal in checkData comes before the entry is changed.
        entry["name"] = checkData(ctx.store, classifier, body.get("data"), entry.get("id").asInt());
        entry["data"] = body.get("data");
    }
    if (body.has("archived")) entry["archived"] = body.get("archived");
    stamp(ctx.store, entry, false);
    ctx.send(classifierEntryRecord(ctx.store, entry));
}

void deleteEntry(Ctx& ctx) {
    std::int64_t id = ctx.id();
    entryOr404(ctx.store, id);
    // The entry does not know where it is used, so all asset collections are searched. The map is
    // ordered by kind, and the first asset found is the one named in the message.
    for (const auto& [kind, collection] : kAssetCollections)
        for (const auto& asset : ctx.store.list(collection))
            if (containsId(asset.get("classifierEntryIds"), id))
                badRequest("The entry is attached to " + kind + " " + std::to_string(asset.get("id").asInt()) +
                               "; detach it before deleting it",
                           1504);
    // An entry without a parent reads as -1, which keeps it from counting as a child of an entry
    // whose id is 0 or more.
    for (const auto& entry : ctx.store.list("classifierEntries"))
        if (entry.get("parentId").asInt(-1) == id) badRequest("The entry has child entries", 1505);
    std::erase_if(ctx.store.list("classifierEntries"), [&](const Json& e) { return e.get("id").asInt() == id; });
    ctx.noContent();
}

void assign(Ctx& ctx) {
    Json body = ctx.objectBody();
    const Json& assets = body.get("assets");
    // One request handles one kind, because the single key picks the collection in which the ids
    // are looked up.
    if (!assets.isObject() || assets.keys().size() != 1)
        badRequest("assets must be an object with exactly one asset kind");
    const std::string& kind = assets.keys().front();
    auto collection = kAssetCollections.find(kind);
    if (collection == kAssetCollections.end())
        badRequest("Unknown asset kind \"" + kind + "\"; use globalImage, globalPart, globalPdf, globalVideo, "
                   "instruction, order or progress");
    const Json& lists = body.get("externalClassifiers");
    // Both attach and detach have to be sent, even if one of them is an empty list.
    if (!assets.get(kind).isArray() || !lists.get("attach").isArray() || !lists.get("detach").isArray())
        badRequest("The asset list and externalClassifiers.attach and .detach must be lists");
    // The first loop collects and checks the assets and the second one changes them. A locked
    // instruction or order anywhere in the list thus refuses the request before any asset is
    // touched. The pointers stay good because no asset is added or removed in between.
    std::vector<Json*> targets;
    for (const auto& id : assets.get(kind).items()) {
        Json* asset = ctx.store.byId(collection->second, id.asInt());
        if (!asset) continue;  // unknown assets are ignored
        // Instructions and orders are tied to a state in which they may change; the other kinds
        // are taken without such a check.
        if (kind == "instruction") requireEditable(*asset);
        if (kind == "order" && asset->get("state").asString() != "in-edit")
            badRequest("Classifier entries of an order can only change while it is \"in-edit\"; order " +
                           std::to_string(asset->get("id").asInt()) + " is \"" + asset->get("state").asString() + "\"",
                       1301);
        targets.push_back(asset);
    }
    for (Json* asset : targets) {
        Json& attached = (*asset)["classifierEntryIds"];
        if (!attached.isArray()) attached = Json::array();
        // Detaching comes first, so an id in both lists ends up attached. With [3, 5] stored,
        // detach [5] and attach [5, 8] give [3, 5, 8] if both entries exist. The containsId test
        // below keeps an id from being listed twice.
        for (const auto& id : lists.get("detach").items()) removeId(attached, id.asInt());
        for (const auto& id : lists.get("attach").items())
            if (ctx.store.byId("classifierEntries", id.asInt()) && !containsId(attached, id.asInt()))
                attached.push(Json(id.asInt()));  // unknown entries are ignored
    }
    ctx.noContent();
}

}  // namespace

void registerClassifierRoutes(Router& router) {
    router.add("GET", "api/external-classifier", [](Ctx& ctx) {
        bool pivot = boolQuery(ctx, "includePivot").value_or(false);
        std::string mode = archiveMode(ctx, "archived", "exclude");
        Json out = Json::array();
        for (const auto& classifier : ctx.store.list("classifiers")) {
            // Pivot classifiers are hidden from this list unless includePivot is set; the route
            // for a single classifier returns them without asking.
            if (classifier.get("pivot").asBool() && !pivot) continue;
            if (!passesArchiveMode(mode, classifier.get("archived").asBool())) continue;
            out.push(classifierRecord(ctx.store, classifier));
        }
        ctx.send(out);
    });
    router.add("GET", "api/external-classifier/{id}", [](Ctx& ctx) {
        ctx.send(classifierRecord(ctx.store, classifierOr404(ctx.store, ctx.id())));
    });
    router.add("PUT", "api/external-classifier/{id}", [](Ctx& ctx) {
        Json& classifier = classifierOr404(ctx.store, ctx.id());
        Json body = ctx.objectBody();
        // The archived flag is the one member this route takes from the body; anything else sent
        // along is ignored.
        if (!body.get("archived").isBool()) badRequest("archived must be true or false");
        classifier["archived"] = body.get("archived");
        classifier["updatedAt"] = Json(nowText());
        classifier["updatedBy"] = Json(actingUser(ctx.store));
        ctx.send(classifierRecord(ctx.store, classifier));
    });
    router.add("GET", "api/external-classifier-filter", [](Ctx& ctx) {
        bool archived = boolQuery(ctx, "archived").value_or(false);
        Json out = Json::array();
        for (const auto& filter : ctx.store.list("classifierFilters")) {
            // With archived=true the archived filters are listed along with the others.
            if (filter.get("archived").asBool() && !archived) continue;
            Json record = shape(filter, kFilter);
            fillUserNames(ctx.store, record);
            out.push(record);
        }
        ctx.send(out);
    });

    router.add("GET", "api/external-classifier-entry", listEntries);
    router.add("POST", "api/external-classifier-entry", createEntry);
    router.add("PATCH", "api/external-classifier-entry/external-classifier-entry-assignments", assign);
    // Answers at once and leaves the store alone, so a client can make the call as part of its
    // normal sequence.
    router.add("POST", "api/external-classifier-entry/graph/refresh", [](Ctx& ctx) { ctx.noContent(); });
    router.add("GET", "api/external-classifier-entry/{id}", [](Ctx& ctx) {
        ctx.send(classifierEntryRecord(ctx.store, entryOr404(ctx.store, ctx.id())));
    });
    router.add("PATCH", "api/external-classifier-entry/{id}", patchEntry);
    router.add("DELETE", "api/external-classifier-entry/{id}", deleteEntry);
}

}  // namespace standin
