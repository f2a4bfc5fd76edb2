// The gpart commands: the global parts list, its parts with their optional image, and the
// classifier entries of a part.

#include "api/classifier_entries.hpp"
#include "api/input.hpp"
#include "api/query.hpp"
#include "api/request.hpp"
#include "cmd/families.hpp"
#include "http/transfer.hpp"
#include "records/media.hpp"

namespace zem::cmd {
namespace {

constexpr std::string_view kPartPath = "api/global-part";

// --category-id: the default leaves the category alone, 0 removes it.
constexpr std::int64_t kCategoryUnset = -1;

void addPartEditFlags(cli::Command& cmd) {
    cmd.flags().addText("key", "k", "", "Name of the part");
    cmd.flags().addInt("category-id", "c", kCategoryUnset,
                       "Id of the category the part should be assigned. If none is provided no category is assigned, "
                       "set this to 0 to remove existing category.");
    cmd.flags().addText("custom-id", "", "", "Customer selected id");
}

// Builds the part body for `key` from the edit flags; members only for flags that carry a value.
std::string createPartEditJSON(const cli::Command& cmd, const std::string& key) {
    json::Value::Object body;
    if (!key.empty()) body["key"] = key;
    if (auto category = cmd.getInt("category-id"); category != kCategoryUnset)
        body["categoryId"] = category == 0 ? json::Value(nullptr) : json::Value(category);
    if (auto customID = cmd.getString("custom-id"); !customID.empty()) body["customId"] = customID;
    return api::encodeBody(json::Value(body));
}

std::string imagePath(std::int64_t id) { return std::string(kPartPath) + "/" + std::to_string(id) + "/image"; }

void runGPartLs(cli::Command& cmd, const cli::Args&) {
    json::List<records::gPart> parts;
    api::getAndPrint(kPartPath, api::langQuery(cmd), parts);
}

// Creates the part from its data, then uploads its image when one is given. The part is
// printed with the escaping encoder, unlike the other commands.
void runGPartCreate(cli::Command& cmd, const cli::Args&) {
    api::requireConfig();
    const http::Values query = api::langQuery(cmd);
    std::string body;
    if (api::isDataPipedIn()) {
        body = api::getDataFromStdin();
    } else {
        const std::string key = cmd.getString("key");
        if (key.empty()) fatal("No key for global part specified");
        body = createPartEditJSON(cmd, key);
    }
    auto resp = api::sendOrFail(api::call("POST", kPartPath, body, query), "Error creating media: ");
    records::gPart part;
    valueOrFatal(json::parseJSONResponse(resp.body, part));

    if (auto file = cmd.getString("file"); !file.empty()) {
        api::sendOrFail(api::upload("PUT", imagePath(part.ID), file), "Error uploading image file: ");
        part.HasImage = true;
    }

    valueOrFatal(json::output().print(part, json::kEscapedLayout));
}

void runGPartUpdate(cli::Command& cmd, const cli::Args& args) {
    api::requireConfig();
    const std::string path = std::string(kPartPath) + "/" + args[0];
    const http::Values query = api::langQuery(cmd);
    const std::string body = api::isDataPipedIn() ? api::getDataFromStdin() : createPartEditJSON(cmd, cmd.getString("key"));
    auto resp = api::sendOrFail(api::call("PATCH", path, body, query), "Error updating global part: ");
    if (auto lang = cmd.getString("lang"); !lang.empty())
        api::sendOrFail(api::call("POST", path + "/lang/" + lang, std::nullopt, query), "Error activating language: ");
    records::gPart part;
    api::printReply(resp, part);
}

void runGPartDelete(cli::Command&, const cli::Args& args) {
    api::requireConfig();
    const std::string path = std::string(kPartPath) + "/" + args[0];
    api::sendOrFail(api::call("DELETE", path, std::nullopt), "Error running DELETE " + path + ": ");
}

void runGPartReplaceImage(cli::Command& cmd, const cli::Args&) {
    api::sendOrFail(api::upload("PUT", imagePath(cmd.getInt("gpart-id")), cmd.getString("file")),
                    "Error replacing media: ");
    logLine("Successfully replace image file of global part");
}

void runGPartAddClassifierEntry(cli::Command& cmd, const cli::Args&) {
    api::runClassifierEntryAssignment(cmd, "globalPart", "gpart-id", api::Assign::attach, api::SingleEntryFlag::no);
}

void runGPartRemoveClassifierEntry(cli::Command& cmd, const cli::Args&) {
    api::runClassifierEntryAssignment(cmd, "globalPart", "gpart-id", api::Assign::detach, api::SingleEntryFlag::no);
}

void runGPartGetClassifierEntry(cli::Command& cmd, const cli::Args& args) {
    api::runGetClassifierEntries(cmd, args, kPartPath, "gpart-id");
}

constexpr const char* kIgnoredNote =
    " or external classifier entry ids \ndoesn't exist, the command will automatically ignore it not resulting in an "
    "error";

}  // namespace

void registerGPartCommands(cli::Command& root) {
    cli::Command& gpart = root.at("gpart");
    gpart.persistentFlags().addText("lang", "l", "", "Language to use. If not set the servers\ndefault is used.");

    auto& ls = gpart.add("ls", "List all global part objects with metadata.", runGPartLs, cli::noArgs());
    ls.prints = json::prints<json::List<records::gPart>>();
    ls.aliases = {"list"};

    auto& create = gpart.add("create",
                             "Create a global part by providing its data with flags or on stdin as json. An image file "
                             "can be provided with the --file flag.",
                             runGPartCreate, cli::noArgs());
    create.prints = json::prints<records::gPart>();
    create.aliases = {"new"};
    addPartEditFlags(create);
    create.markRequired("key");
    create.flags().addText("file", "f", "", "Image file. Not required.");
    api::describeStdinBody(create);

    auto& update = gpart.add("update [gpart-id]", "Update the key or the partcategory of a global part.",
                             runGPartUpdate, cli::exactArgs(1));
    update.prints = json::prints<records::gPart>();
    addPartEditFlags(update);
    api::describeStdinBody(update);

    auto& del = gpart.add("delete [gpart-id]", "Delete the global part specified by [gpart-id].", runGPartDelete,
                          cli::exactArgs(1));
    del.prints = json::printsNothing();

    auto& replaceImage = gpart.add("replace-image", "Replace image file of global part", runGPartReplaceImage);
    replaceImage.prints = json::printsNothing();
    replaceImage.flags().addInt("gpart-id", "", 0, "The ID of the global part (required)");
    replaceImage.flags().addText("file", "", "", "File name or path of the file");
    replaceImage.markRequired("gpart-id");
    replaceImage.markRequired("file");

    auto& add = gpart.add("add", "Attach entities to global part");
    auto& addEntry = add.add("classifier-entry",
                             "classifier-entry command allows to add classifier entries to global part.",
                             runGPartAddClassifierEntry);
    addEntry.prints = json::printsNothing();
    addEntry.longHelp = std::string("Add classifier entry to global part. In case any of the global part") + kIgnoredNote;
    api::addClassifierEntryAssignFlags(addEntry, "The IDs of the classifier entry (required)", api::SingleEntryFlag::no);
    addEntry.flags().addInt("gpart-id", "", 0, "The ID of the global part (required)");
    addEntry.markRequired("classifier-entry-ids");
    addEntry.markRequired("gpart-id");

    auto& remove = gpart.add("remove", "Remove entities from global part");
    auto& removeEntry = remove.add("classifier-entry",
                                   "The classifier-entry command allows to remove classifier entries from global part.",
                                   runGPartRemoveClassifierEntry);
    removeEntry.prints = json::printsNothing();
    removeEntry.longHelp =
        std::string("Remove classifier entry from global part. In case any of the global part") + kIgnoredNote;
    api::addClassifierEntryAssignFlags(removeEntry, "The IDs of the classifier entry (required)",
                                       api::SingleEntryFlag::no);
    removeEntry.flags().addInt("gpart-id", "", 0, "The ID of the global part");
    removeEntry.markRequired("classifier-entry-ids");
    removeEntry.markRequired("gpart-id");

    auto& get = gpart.add("get", "Get command allows to fetch data for a global parts.");
    auto& getEntry = get.add("classifier-entry",
                             "The classifier-entry command allows to retrieve classifier entries attached to the "
                             "global part.",
                             runGPartGetClassifierEntry);
    getEntry.prints = json::prints<json::List<records::classifierEntry>>();
    getEntry.flags().addInt("gpart-id", "", 0, "The ID of the global part (required)");
    getEntry.markRequired("gpart-id");
}

}  // namespace zem::cmd
