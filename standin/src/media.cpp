// Global media: images, videos and PDFs uploaded as files and served back, and global parts
// with their optional image.

#include <algorithm>
#include <regex>

#include "files.hpp"
#include "server.hpp"

namespace standin {
namespace {

// Pairs each member of a media reply with a default. The localeCode entry only reserves its place,
// since mediaRecord overwrites it.
const Shape kMedia = {
    {"id", 0},          {"name", ""},          {"createdAt", nullptr}, {"createdBy", nullptr},
    {"createdByUserName", nullptr}, {"updatedAt", nullptr}, {"updatedBy", nullptr}, {"updatedByUserName", nullptr},
    {"localeCode", ""},
};

// The part counterpart of kMedia; partRecord replaces hasImage and localeCode with computed
// values.
const Shape kPart = {
    {"id", 0},           {"customId", ""},       {"key", ""},           {"categoryId", nullptr},
    {"hasImage", false}, {"createdAt", nullptr}, {"createdBy", nullptr}, {"createdByUserName", nullptr},
    {"updatedAt", nullptr}, {"updatedBy", nullptr}, {"updatedByUserName", nullptr}, {"localeCode", ""},
};

// One kind of global media: its path segment, collection and what its files must be.
struct Kind {
    // Serves both as the route below "api/" and as the prefix of the blob key, so image 12 is kept
    // under "global-image/12".
    std::string segment;     // "global-image"
    std::string collection;  // "globalImages"
    std::string what;        // "Global image"
    std::string archivedKey; // query key that includes archived media
    // Judges the type found for the upload, not the file name. Both function members are plain
    // pointers, so the lambdas in the table can't capture anything.
    bool (*accepts)(const std::string& type);
    // Makes a substitute file; the download route passes it to storedFile along with the blob key.
    Blob (*sample)(const std::string& name);
};

// The route handlers keep references to these entries, so the table must outlive the router. Note
// that videos use the query key "all" where images and PDFs use "archived".
const Kind kKinds[] = {
    {"global-image", "globalImages", "Global image", "archived",
     [](const std::string& t) { return t.rfind("image/", 0) == 0; },
     [](const std::string&) { return Blob{"image/png", makePng(16, 16, 0x2a, 0x7a, 0xb8)}; }},
    {"global-video", "globalVideos", "Global video", "all",
     [](const std::string& t) { return t == "video/mp4"; },
     [](const std::string&) { return Blob{"video/mp4", makeMp4()}; }},
    {"global-pdf", "globalPdfs", "Global PDF", "archived",
     [](const std::string& t) { return t == "application/pdf"; },
     [](const std::string& name) { return Blob{"application/pdf", makePdf({name})}; }},
};

// Picks the locale to report for a stored item and a requested language. Without a usable
// "locales" list it offers chooseLocale a single entry, the item's localeCode or else "en". It
// works on a copy, so reading an item doesn't add the list to the store.
std::string locale(const Json& stored, const std::string& lang) {
    Json locales = stored.get("locales");
    if (!locales.isArray() || locales.items().empty()) {
        locales = Json::array();
        locales.push(Json(stored.has("localeCode") ? stored.get("localeCode").asString() : std::string("en")));
    }
    return chooseLocale(locales, lang);
}

// Builds the reply for an image, video or PDF as a new value, leaving the stored item untouched.
// Members that are only internal here, such as "locales" and "archived", are not part of kMedia.
Json mediaRecord(Store& store, const Json& stored, const std::string& lang) {
    Json out = shape(stored, kMedia);
    out["localeCode"] = Json(locale(stored, lang));
    fillUserNames(store, out);
    return out;
}

Json partRecord(Store& store, const Json& stored, const std::string& lang) {
    Json out = shape(stored, kPart);
    // Either source is enough: image bytes in the blob store, or a flag on the stored part, which
    // a loaded data set can carry without any bytes.
    out["hasImage"] = Json(store.blobs.count("global-part/" + std::to_string(stored.get("id").asInt())) > 0 ||
                           stored.get("hasImage").asBool());
    out["localeCode"] = Json(locale(stored, lang));
    fillUserNames(store, out);
    return out;
}

// Returns a reference to the stored item itself, so changes made through it land in the store. It
// relies on notFound leaving by an exception, as the pointer is dereferenced right after.
Json& itemOr404(Store& store, const std::string& collection, const std::string& what, std::int64_t id) {
    Json* found = store.byId(collection, id);
    if (!found) notFound(what, id);
    return *found;
}

void addLanguage(Ctx& ctx, Json& item) {
    // The routes that call this end in "{id}/lang/{name}", so the code is the second path
    // parameter, at index 1.
    std::string code = ctx.params.at(1);
    static const std::regex kLocale("[a-z]{2}(-[A-Z]{2})?");
    // The whole text must match: "de" and "en-GB" pass, "DE" and "en-gb" are refused. The check
    // comes before the item is touched.
    if (!std::regex_match(code, kLocale)) badRequest("\"" + code + "\" is not a locale code such as de or en-GB");
    // Starts the list with the locale the item already has, so that it isn't lost: adding "fr" to
    // an item with localeCode "de" and no list gives de, fr. Reading item["locales"] adds a
    // missing member as null, which isn't an array and so leads here too.
    if (!item["locales"].isArray()) {
        item["locales"] = Json::array();
        item["locales"].push(Json(item.has("localeCode") ? item.get("localeCode").asString() : std::string("en")));
    }
    // Adding a language that is already listed leaves the list as it is and still answers with
    // success, so the request can be repeated.
    if (std::find(item["locales"].items().begin(), item["locales"].items().end(), Json(code)) ==
                                      item["locales"].items().end())
        item["locales"].push(Json(code));
    ctx.noContent();
}

// Registers the routes that images, videos and PDFs share. The handlers capture kind by reference
// and run long after this call, so the caller must pass an entry that stays alive, not a temporary
// copy.
void registerKind(Router& router, const Kind& kind) {
    const std::string base = "api/" + kind.segment;
    router.add("GET", base, [&kind](Ctx& ctx) {
        bool archived = boolQuery(ctx, kind.archivedKey).value_or(false);
        Json out = Json::array();
        // An item without an "archived" member counts as not archived, because a missing member
        // reads as null and asBool() then gives false.
        for (const auto& item : ctx.store.list(kind.collection))
            if (!item.get("archived").asBool() || archived) out.push(mediaRecord(ctx.store, item, ctx.lang()));
        ctx.send(out);
    });
    router.add("POST", base, [&kind](Ctx& ctx) {
        Upload upload = uploadedFile(ctx);
        // The type is checked before an id is drawn or anything is stored, so a refused upload
        // leaves no half-made item behind.
        if (!kind.accepts(upload.type))
            badRequest("\"" + upload.filename + "\" is no file for a " + kind.what + " (found " + upload.type + ")", 1601);
        Json item = Json::object();
        std::int64_t id = ctx.store.nextId(kind.collection);
        item["id"] = Json(id);
        item["name"] = Json(upload.filename);
        item["locales"] = Json::array();
        item["locales"].push(Json(ctx.lang().empty() ? std::string("en") : ctx.lang()));
        item["archived"] = Json(false);
        stamp(ctx.store, item, true);
        ctx.store.list(kind.collection).push_back(item);
        // The bytes live apart from the item, linked only by this key. The replace and download
        // routes build the same string, so a change to its form has to be made in each of them.
        ctx.store.blobs[kind.segment + "/" + std::to_string(id)] = Blob{upload.type, upload.bytes};
        ctx.send(mediaRecord(ctx.store, item, ctx.lang()), 201);
    });
    router.add("PUT", base + "/{id}/original", [&kind](Ctx& ctx) {
        Json& item = itemOr404(ctx.store, kind.collection, kind.what, ctx.id());
        Upload upload = uploadedFile(ctx);
        if (!kind.accepts(upload.type))
            badRequest("\"" + upload.filename + "\" is no file for a " + kind.what + " (found " + upload.type + ")", 1601);
        // Replaces bytes and type together. The item's name stays as it was, even if the new file
        // is called something else.
        ctx.store.blobs[kind.segment + "/" + std::to_string(ctx.id())] = Blob{upload.type, upload.bytes};
        stamp(ctx.store, item, false);
        ctx.send(mediaRecord(ctx.store, item, ctx.lang()));
    });
    router.add("GET", base + "/{id}/original", [&kind](Ctx& ctx) {
        const Json& item = itemOr404(ctx.store, kind.collection, kind.what, ctx.id());
        std::string name = item.get("name").asString();
        // The key is the one written by the upload routes. The callback supplies the kind's
        // sample; for a PDF, the item's name goes into the document that is made.
        const Blob& file = storedFile(ctx.store, kind.segment + "/" + std::to_string(ctx.id()),
                                      [&] { return kind.sample(name); });
        ctx.sendBytes(file.bytes, file.type);
    });
    router.add("GET", base + "/{id}", [&kind](Ctx& ctx) {
        // Looks up by id alone, so an archived item can still be read here although the list
        // leaves it out by default.
        ctx.send(mediaRecord(ctx.store, itemOr404(ctx.store, kind.collection, kind.what, ctx.id()), ctx.lang()));
    });
    router.add("GET", base + "/{id}/external-classifier-entry", [&kind](Ctx& ctx) {
        ctx.send(attachedEntries(ctx.store, itemOr404(ctx.store, kind.collection, kind.what, ctx.id())));
    });
    router.add("POST", base + "/{id}/lang/{name}", [&kind](Ctx& ctx) {
        addLanguage(ctx, itemOr404(ctx.store, kind.collection, kind.what, ctx.id()));
    });
}

// Applies a part body: key, categoryId, customId.
void applyPartBody(Ctx& ctx, Json& part, const Json& body, bool creating) {
    // Checks and copies one member at a time, so a bad member throws after earlier ones were
    // already written to part. Callers therefore pass a new or copied part, not the stored one.
    for (const auto& key : body.keys()) {
        const Json& value = body.get(key);
        if (key == "key") {
            if (!value.isString() || value.asString().empty()) badRequest("key must be a non-empty text");
        } else if (key == "categoryId") {
            // Null is allowed and clears the category. A number with a fraction part, even 3.0, is
            // parsed as a double and refused.
            if (!value.isNull() && !value.isInt()) badRequest("categoryId must be a number or null");
            if (value.isInt() && !ctx.store.byId("partCategories", value.asInt())) notFound("Part category", value.asInt());
        } else if (key == "customId") {
            if (!value.isString()) badRequest("customId must be a text");
            // A custom id must be unique among parts, except that any number of them may have an
            // empty one. Comparing ids lets a part be sent its own current custom id without a
            // conflict.
            for (const auto& other : ctx.store.list("globalParts"))
                if (!value.asString().empty() && other.get("customId") == value && other.get("id") != part.get("id"))
                    conflict("The custom id \"" + value.asString() + "\" is used by part " +
                             std::to_string(other.get("id").asInt()));
        } else {
            badRequest("Unknown part property \"" + key + "\"");
        }
        part[key] = value;
    }
    // Only a new part must bring a key; a change may leave it out. Testing for a string suffices,
    // as an empty key was refused in the loop.
    if (creating && !part.get("key").isString()) badRequest("key is required");
}

}  // namespace

void registerMediaRoutes(Router& router) {
    // The loop variable must stay a reference: registerKind's handlers hold on to it, and a copy
    // would be gone after each round.
    for (const auto& kind : kKinds) registerKind(router, kind);
    router.add("PATCH", "api/global-pdf/{id}", [](Ctx& ctx) {
        Json& pdf = itemOr404(ctx.store, "globalPdfs", "Global PDF", ctx.id());
        Json body = ctx.objectBody();
        // Unknown names are refused before anything is changed, so a body with one good and one
        // bad property leaves the PDF as it was. An empty body passes and only renews the stamp.
        for (const auto& key : body.keys())
            if (key != "name") badRequest("Unknown global PDF property \"" + key + "\"");
        if (body.has("name")) {
            if (!body.get("name").isString() || body.get("name").asString().empty())
                badRequest("name must be a non-empty text");
            pdf["name"] = body.get("name");
        }
        stamp(ctx.store, pdf, false);
        ctx.send(mediaRecord(ctx.store, pdf, ctx.lang()));
    });

    router.add("GET", "api/global-part", [](Ctx& ctx) {
        bool archived = boolQuery(ctx, "archived").value_or(false);
        Json out = Json::array();
        for (const auto& part : ctx.store.list("globalParts"))
            if (!part.get("archived").asBool() || archived) out.push(partRecord(ctx.store, part, ctx.lang()));
        ctx.send(out);
    });
    router.add("POST", "api/global-part", [](Ctx& ctx) {
        Json part = Json::object();
        // The id must be set before applyPartBody, which compares it with those of other parts
        // when it checks the custom id. The empty customId is a default that the body may replace.
        part["id"] = Json(ctx.store.nextId("globalParts"));
        part["customId"] = Json("");
        applyPartBody(ctx, part, ctx.objectBody(), true);
        part["hasImage"] = Json(false);
        part["locales"] = Json::array();
        part["locales"].push(Json(ctx.lang().empty() ? std::string("en") : ctx.lang()));
        part["archived"] = Json(false);
        stamp(ctx.store, part, true);
        ctx.store.list("globalParts").push_back(part);
        ctx.send(partRecord(ctx.store, part, ctx.lang()), 201);
    });
    router.add("GET", "api/global-part/{id}", [](Ctx& ctx) {
        ctx.send(partRecord(ctx.store, itemOr404(ctx.store, "globalParts", "Global part", ctx.id()), ctx.lang()));
    });
    router.add("PATCH", "api/global-part/{id}", [](Ctx& ctx) {
        Json& part = itemOr404(ctx.store, "globalParts", "Global part", ctx.id());
        // Works on a copy that is written back only once the whole body has passed, so a failure
        // at the second property doesn't leave the first one changed.
        Json changed = part;
        applyPartBody(ctx, changed, ctx.objectBody(), false);
        stamp(ctx.store, changed, false);
        part = changed;
        ctx.send(partRecord(ctx.store, part, ctx.lang()));
    });
    router.add("DELETE", "api/global-part/{id}", [](Ctx& ctx) {
        std::int64_t id = ctx.id();
        // Called only for its 404; the reference is not kept, since the next step removes the item
        // it refers to.
        itemOr404(ctx.store, "globalParts", "Global part", id);
        std::erase_if(ctx.store.list("globalParts"), [&](const Json& p) { return p.get("id").asInt() == id; });
        // The image has to go with the part: partRecord derives hasImage from this key, so
        // leftover bytes would show up on a later part with the same id. Erasing a key that
        // doesn't exist does nothing.
        ctx.store.blobs.erase("global-part/" + std::to_string(id));
        ctx.noContent();
    });
    router.add("PUT", "api/global-part/{id}/image", [](Ctx& ctx) {
        Json& part = itemOr404(ctx.store, "globalParts", "Global part", ctx.id());
        Upload upload = uploadedFile(ctx);
        // Tests for the prefix "image/" at position 0, so any image type is accepted, and it does
        // so before the old image is replaced.
        if (upload.type.rfind("image/", 0) != 0)
            badRequest("\"" + upload.filename + "\" is no image (found " + upload.type + ")", 1601);
        ctx.store.blobs["global-part/" + std::to_string(ctx.id())] = Blob{upload.type, upload.bytes};
        part["hasImage"] = Json(true);
        stamp(ctx.store, part, false);
        ctx.send(partRecord(ctx.store, part, ctx.lang()));
    });
    router.add("GET", "api/global-part/{id}/image", [](Ctx& ctx) {
        itemOr404(ctx.store, "globalParts", "Global part", ctx.id());
        auto found = ctx.store.blobs.find("global-part/" + std::to_string(ctx.id()));
        // Unlike the media kinds, a part gets no sample file in place of a missing one. The lookup
        // above has already answered for an unknown part, so this 404 means that the part exists
        // but no bytes are stored for it.
        if (found == ctx.store.blobs.end()) throw ApiError{404, "The part has no image"};
        ctx.sendBytes(found->second.bytes, found->second.type);
    });
    router.add("POST", "api/global-part/{id}/lang/{name}", [](Ctx& ctx) {
        // Parts share the language handling of the media kinds, as both keep their languages in
        // the same "locales" member.
        addLanguage(ctx, itemOr404(ctx.store, "globalParts", "Global part", ctx.id()));
    });
    router.add("GET", "api/global-part/{id}/external-classifier-entry", [](Ctx& ctx) {
        ctx.send(attachedEntries(ctx.store, itemOr404(ctx.store, "globalParts", "Global part", ctx.id())));
    });
}

}  // namespace standin
