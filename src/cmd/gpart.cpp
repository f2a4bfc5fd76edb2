// The gpart commands: the global parts list, its parts with their optional image, and the
// classifier entries of a part.

#include "api/classifier_entries.hpp"
#include "api/dry_run.hpp"
#include "api/input.hpp"
#include "api/query.hpp"
#include "api/request.hpp"
#include "cmd/families.hpp"
#include "http/transfer.hpp"
#include "records/media.hpp"

namespace zem::cmd {
namespace {

// A string_view, so it is converted to std::string wherever a path is put together with +.
constexpr std::string_view kPartPath = "api/global-part";

// --category-id: the default leaves the category alone, 0 removes it.
constexpr std::int64_t kCategoryUnset = -1;
// The edit flags, which build the body of create and update.
const std::vector<std::string_view> kPartEditFlags = {"key", "category-id", "custom-id"};

// Options of ls; an empty language means that --lang was not given.
struct GPartLsOptions {
    std::string lang;
};

// The values of the editing flags of create and update.
struct GPartEditOptions {
    std::string lang;
    std::string key;
    // Must start with the same value as the flag's default, because createPartEditJSON recognizes
    // "not given" by comparing with it.
    std::int64_t categoryID = kCategoryUnset;
    std::string customID;
    std::string file;  // create only
    std::optional<std::string> bodyFile;  // --body-file
};

// Options of replace-image, which takes the part ID as a flag, hence a number here and not the
// text of an argument.
struct GPartReplaceImageOptions {
    std::int64_t gpartID = 0;
    std::string file;
};

// Declares and binds the flags that create and update share. It needs the options object returned
// by handle, so the handler is installed first. "lang" is bound but not declared here, as it is
// inherited from the gpart group.
void addPartEditFlags(cli::Command& cmd, GPartEditOptions& options) {
    cmd.flags().addText("key", "k", "", "Name of the part");
    cmd.flags().addInt("category-id", "c", kCategoryUnset,
                       "Id of the category the part should be assigned. If none is provided no category is assigned, "
                       "set this to 0 to remove existing category.");
    cmd.flags().addText("custom-id", "", "", "Customer selected id");
    cmd.bind("lang", options.lang);
    cmd.bind("key", options.key);
    cmd.bind("category-id", options.categoryID);
    cmd.bind("custom-id", options.customID);
}

// Builds the part body for `key` from the edit flags; members only for flags that carry a value.
std::string createPartEditJSON(const GPartEditOptions& options, const std::string& key) {
    // If no flag carries a value the result is an empty JSON object, which update can send as it
    // stands.
    json::Value::Object body;
    if (!key.empty()) body["key"] = key;
    // Three cases: -1 adds no member, so the category stays as it is; 0 adds "categoryId": null,
    // which removes it; 7 adds "categoryId": 7.
    if (options.categoryID != kCategoryUnset)
        body["categoryId"] = options.categoryID == 0 ? json::Value(nullptr) : json::Value(options.categoryID);
    // An empty custom ID is treated as not given and adds no member.
    if (!options.customID.empty()) body["customId"] = options.customID;
    return api::encodeBody(json::Value(body));
}

// The image address of a part, shared by create and replace-image; ID 7 gives
// api/global-part/7/image.
std::string imagePath(std::int64_t id) { return std::string(kPartPath) + "/" + std::to_string(id) + "/image"; }

void runGPartLs(const GPartLsOptions& options, const cli::Args&) {
    json::List<records::gPart> parts;
    api::getAndPrint(kPartPath, api::langQuery(options.lang), parts);
}

// Creates the part from its data, then uploads its image when one is given. The part is
// printed with the escaping encoder, unlike the other commands.
void runGPartCreate(const GPartEditOptions& options, const cli::Args&) {
    api::requireConfig();
    const http::Values query = api::langQuery(options.lang);
    std::string body;
    // A given body is sent as it is, and the key check and the edit flags below are then skipped.
    if (auto given = api::givenBody(options.bodyFile)) {
        body = std::move(*given);
    } else {
        // Catches an empty key, which would otherwise just be missing from the body, before a
        // request is sent. It is reported as a usage error.
        if (options.key.empty()) fatal("No key for global part specified", ErrorKind::usage);
        body = createPartEditJSON(options, options.key);
    }
    auto resp = api::sendOrFail(api::call("POST", kPartPath, body, query), "Error creating media: ");
    records::gPart part;
    // The reply is parsed before the upload because the image path needs the new part's ID.
    valueOrFatal(json::parseJSONResponse(resp.body, part));

    if (!options.file.empty()) {
        // The upload address depends on the answer to the first request, so this states the need
        // for that answer before part.ID is used.
        api::answerNeeded("id of the created global part");
        // Creating and uploading are two separate requests. If the upload fails, the part already
        // exists on the server without its image, and the command ends before printing it.
        api::sendOrFail(api::upload("PUT", imagePath(part.ID), options.file), "Error uploading image file: ");
        // The record was parsed from a reply sent before the upload, so the member is set by hand
        // to make the printed part match.
        part.HasImage = true;
    }

    // Printed last, so the output appears after both steps have succeeded.
    valueOrFatal(json::output().print(part, json::kEscapedLayout));
}

void runGPartUpdate(const GPartEditOptions& options, const cli::Args& args) {
    api::requireConfig();
    const std::string path = std::string(kPartPath) + "/" + args[0];
    const http::Values query = api::langQuery(options.lang);
    const auto given = api::givenBody(options.bodyFile);
    // Unlike create, an empty key is accepted here and simply left out, so a part can be given a
    // new category without naming its key.
    const std::string body = given ? *given : createPartEditJSON(options, options.key);
    auto resp = api::sendOrFail(api::call("PATCH", path, body, query), "Error updating global part: ");
    // Activation follows the PATCH, so it is not tried when the update fails; for part 9 and
    // --lang fr it posts to api/global-part/9/lang/fr. The part printed below is the reply of the
    // PATCH.
    if (!options.lang.empty())
        api::sendOrFail(api::call("POST", path + "/lang/" + options.lang, std::nullopt, query),
                        "Error activating language: ");
    records::gPart part;
    api::printReply(resp, part);
}

// Takes no options object, so it is passed straight to add at registration instead of through
// handle.
void runGPartDelete(cli::Command&, const cli::Args& args) {
    api::sendOrFailRunning(api::call("DELETE", std::string(kPartPath) + "/" + args[0]));
}

void runGPartReplaceImage(const GPartReplaceImageOptions& options, const cli::Args&) {
    api::sendOrFail(api::upload("PUT", imagePath(options.gpartID), options.file), "Error replacing media: ");
    // The confirmation is logged and not printed as a result, in line with the printsNothing
    // declaration of the command.
    logLine("Successfully replace image file of global part");
}

// The tail of a help sentence, appended to "In case any of the global part"; it needs its leading
// space.
constexpr const char* kIgnoredNote =
    " or external classifier entry ids \ndoesn't exist, the command will automatically ignore it not resulting in an "
    "error";

}  // namespace

// Builds the gpart tree. For commands with options the order is the same: handle supplies the
// options object, then the flags are bound to its members.
void registerGPartCommands(cli::Command& root) {
    cli::Command& gpart = root.at("gpart");
    // Persistent, so ls, create and update can bind "lang" without declaring it.
    gpart.persistentFlags().addText("lang", "l", "", "Language to use. If not set the servers\ndefault is used.");

    auto& ls = gpart.add("ls", "List all global part objects with metadata.", {}, cli::noArgs());
    ls.prints = json::prints<json::List<records::gPart>>();
    ls.aliases = {"list"};
    ls.bind("lang", ls.handle(runGPartLs).lang);

    auto& create = gpart.add("create",
                             "Create a global part by providing its data with flags or on stdin as json. An image file "
                             "can be provided with the --file flag.",
                             {}, cli::noArgs());
    create.writes = true;
    create.prints = json::prints<records::gPart>();
    create.aliases = {"new"};
    auto& createOptions = create.handle(runGPartCreate);
    addPartEditFlags(create, createOptions);
    // Required for create alone; addPartEditFlags leaves the key optional because update shares
    // it.
    create.markRequired("key");
    create.flags().addText("file", "f", "", "Image file. Not required.");
    api::describeStdinBody(create);
    create.bind(api::kBodyFileFlag, createOptions.bodyFile);
    // --file is not among these flags: the image is uploaded by its own request and is not part of
    // the JSON body.
    api::markBodyFlags(create, kPartEditFlags);
    create.bind("file", createOptions.file);

    auto& update = gpart.add("update [gpart-id]", "Update the key or the partcategory of a global part.", {},
                             cli::exactArgs(1));
    update.writes = true;
    update.prints = json::prints<records::gPart>();
    // This object belongs to update; create has one of its own, so although both use
    // GPartEditOptions their values do not mix.
    auto& updateOptions = update.handle(runGPartUpdate);
    addPartEditFlags(update, updateOptions);
    api::describeStdinBody(update);
    update.bind(api::kBodyFileFlag, updateOptions.bodyFile);
    api::markBodyFlags(update, kPartEditFlags);

    // The handler's use of args[0] is covered by exactArgs(1).
    auto& del = gpart.add("delete [gpart-id]", "Delete the global part specified by [gpart-id].", runGPartDelete,
                          cli::exactArgs(1));
    del.writes = true;
    del.prints = json::printsNothing();

    auto& replaceImage = gpart.add("replace-image", "Replace image file of global part");
    replaceImage.writes = true;
    replaceImage.prints = json::printsNothing();
    replaceImage.flags().addInt("gpart-id", "", 0, "The ID of the global part (required)");
    replaceImage.flags().addText("file", "", "", "File name or path of the file");
    replaceImage.markRequired("gpart-id");
    replaceImage.markRequired("file");
    auto& replaceOptions = replaceImage.handle(runGPartReplaceImage);
    replaceImage.bind("gpart-id", replaceOptions.gpartID);
    replaceImage.bind("file", replaceOptions.file);

    auto& add = gpart.add("add", "Attach entities to global part");
    auto& addEntry = add.add("classifier-entry",
                             "classifier-entry command allows to add classifier entries to global part.");
    addEntry.longHelp = std::string("Add classifier entry to global part. In case any of the global part") + kIgnoredNote;
    // Declares --classifier-entry-ids, so it must precede the markRequired call for that flag.
    api::addClassifierEntryAssignFlags(addEntry, "The IDs of the classifier entry (required)", api::SingleEntryFlag::no);
    addEntry.flags().addInt("gpart-id", "", 0, "The ID of the global part (required)");
    addEntry.markRequired("classifier-entry-ids");
    addEntry.markRequired("gpart-id");
    // The "gpart-id" given here must be the name of the flag declared above, since the shared
    // handler looks the part ID up by it.
    api::handleClassifierEntryAssignment(addEntry, "globalPart", "gpart-id", api::Assign::attach,
                                         api::SingleEntryFlag::no);

    auto& remove = gpart.add("remove", "Remove entities from global part");
    auto& removeEntry = remove.add("classifier-entry",
                                   "The classifier-entry command allows to remove classifier entries from global part.");
    removeEntry.longHelp =
        std::string("Remove classifier entry from global part. In case any of the global part") + kIgnoredNote;
    api::addClassifierEntryAssignFlags(removeEntry, "The IDs of the classifier entry (required)",
                                       api::SingleEntryFlag::no);
    removeEntry.flags().addInt("gpart-id", "", 0, "The ID of the global part");
    removeEntry.markRequired("classifier-entry-ids");
    removeEntry.markRequired("gpart-id");
    // Differs from the add command in Assign::detach, which makes the shared handler remove the
    // entries.
    api::handleClassifierEntryAssignment(removeEntry, "globalPart", "gpart-id", api::Assign::detach,
                                         api::SingleEntryFlag::no);

    auto& get = gpart.add("get", "Get command allows to fetch data for a global parts.");
    auto& getEntry = get.add("classifier-entry",
                             "The classifier-entry command allows to retrieve classifier entries attached to the "
                             "global part.");
    getEntry.flags().addInt("gpart-id", "", 0, "The ID of the global part (required)");
    getEntry.markRequired("gpart-id");
    // Uses the collection path where add and remove use the asset type "globalPart"; the part ID
    // is taken from the flag.
    api::handleGetClassifierEntries(getEntry, std::string(kPartPath), "gpart-id", api::IdFrom::flagOnly);
}

}  // namespace zem::cmd
