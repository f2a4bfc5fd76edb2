// The global media commands gimage, gvideo and gpdf: three groups of one shape that list,
// upload and replace media files and manage their classifier entries; gpdf can also rename.

#include "api/classifier_entries.hpp"
#include "api/input.hpp"
#include "api/media.hpp"
#include "api/query.hpp"
#include "api/request.hpp"
#include "cmd/families.hpp"
#include "records/media.hpp"

namespace zem::cmd {
namespace {

// What tells the three media groups apart: their names, paths and help texts.
struct GMedia {
    const char* group;      // "gimage"
    const char* noun;       // "image", put into the shared help texts
    const char* path;       // collection path, "api/global-image"
    const char* assetType;  // kind in classifier-entry assignments, "globalImage"
    const char* lsShort;
    const char* createShort;
    // First sentence of the long help of create; registerGMedia appends a line break and the text
    // the groups share, so it must end as a complete sentence.
    const char* createLongStart;
    const char* replaceShort;
    const char* addEntryShort;
    const char* removeEntryShort;
    const char* getEntryShort;
    // Long help of get classifier-entry; empty where the short help already says it.
    const char* getEntryLong;
    const char* getShort;
};

// clang-format off
constexpr GMedia kGImage{
    .group = "gimage", .noun = "image", .path = "api/global-image", .assetType = "globalImage",
    .lsShort = "List global images",
    .createShort = "Create global image",
    .createLongStart = "Create a global image by uploading an image file.",
    .replaceShort = "Replace global image file",
    .addEntryShort = "Add classifier entry",
    .removeEntryShort = "Remove classifier entry",
    .getEntryShort = "Get classifier entry",
    .getEntryLong = "The classifier-entry command allows to retrieve classifier entries attached to the global image.",
    .getShort = "Get global image",
};
constexpr GMedia kGVideo{
    .group = "gvideo", .noun = "video", .path = "api/global-video", .assetType = "globalVideo",
    .lsShort = "List global videos",
    .createShort = "Create global video",
    .createLongStart = "Create a global video by uploading an video file.",
    .replaceShort = "Replace global video file",
    .addEntryShort = "The classifier-entry command allows to add classifier entries to global video.",
    .removeEntryShort = "The classifier-entry command allows to remove classifier entries from global video.",
    .getEntryShort = "The classifier-entry command allows to retrieve classifier entries attached to global video.",
    .getEntryLong = "",
    .getShort = "Get command allows to fetch data for a global video.",
};
constexpr GMedia kGPDF{
    .group = "gpdf", .noun = "pdf", .path = "api/global-pdf", .assetType = "globalPdf",
    .lsShort = "List all global pdf objects with metadata.",
    .createShort = "Create global pdf",
    .createLongStart = "Create a global pdf by uploading a pdf file.",
    .replaceShort = "Replace global pdf file",
    .addEntryShort = "The classifier-entry command allows to add classifier entries to global pdf.",
    .removeEntryShort = "The classifier-entry command allows to remove classifier entries from global pdf.",
    .getEntryShort = "The classifier-entry command allows to retrieve classifier entries attached to global pdf.",
    .getEntryLong = "",
    .getShort = "Get command allows to fetch data for a global pdf.",
};
// clang-format on

std::string idFlag(const GMedia& media) { return std::string(media.group) + "-id"; }

// The handlers below serve all three groups: runGMediaLs is runGImageLs, runGVideoLs and
// runGPDFLs, and so on for create, replace and the classifier entries.

// The values of the flags of ls, create and replace (which ignores --lang).
struct GMediaOptions {
    // Stays empty when --lang is absent, and for replace, which does not bind it.
    std::string lang;
    std::string file;
};

// Options of gpdf update. The body comes either from bodyFile or from name, while lang travels
// outside the body, in the query and in the activation path.
struct GPDFUpdateOptions {
    std::string lang;
    std::string name;
    std::optional<std::string> bodyFile;  // --body-file
};

void runGMediaLs(const GMedia& media, const GMediaOptions& options) {
    json::List<records::globalMedia> items;
    // The language is sent as a query parameter, and the reply is read into the list type that ls
    // declares as its output.
    api::getAndPrint(media.path, api::langQuery(options.lang), items);
}

void runGMediaCreate(const GMedia& media, const GMediaOptions& options) {
    records::globalMedia created;
    // The shared helper gets the collection path itself, since a new file has no ID yet; created
    // is the record type its reply is read into.
    api::runDefaultMediaCreate(options.file, options.lang, media.path, created);
}

void runGMediaReplace(const GMedia& media, const GMediaOptions& options, const cli::Args& args) {
    records::globalMedia replaced;
    // For gvideo and the argument 12 the path is api/global-video/12/original. Reading args[0]
    // relies on the exactArgs(1) set at registration.
    api::runDefaultMediaReplace(options.file, std::string(media.path) + "/" + args[0] + "/original", replaced);
}

// Renames a global PDF; with --lang the language is activated afterwards, and the record
// printed is the one the rename returned.
void runGPDFUpdate(const GPDFUpdateOptions& options, const cli::Args& args) {
    api::requireConfig();
    const std::string path = std::string(kGPDF.path) + "/" + args[0];
    // Built once and sent with both the rename and the language activation, so the two requests
    // name the same language.
    const http::Values query = api::langQuery(options.lang);
    std::string body;
    // A body given by the user replaces the one built from flags; the two are not merged, so
    // --name has no influence on this branch.
    if (auto given = api::givenBody(options.bodyFile)) {
        body = std::move(*given);
    } else {
        json::Value::Object values;
        // An empty name is left out rather than sent as an empty string, so the server is not
        // asked to blank the name.
        if (!options.name.empty()) values["name"] = options.name;
        body = api::encodeBody(json::Value(values));
    }
    // The rename goes first. If it fails the command ends here and the language is not activated.
    auto resp = api::sendOrFail(api::call("PATCH", path, body, query), "Error updating global pdf: ");
    // For PDF 5 and --lang de this posts to api/global-pdf/5/lang/de without a body. A failure
    // here leaves the rename in place on the server, but the renamed record is not printed.
    if (!options.lang.empty())
        api::sendOrFail(api::call("POST", path + "/lang/" + options.lang, std::nullopt, query),
                        "Error activating language: ");
    // The reply of the PATCH is printed, so nothing the activation changes shows up in the output.
    records::gPDF pdf;
    api::printReply(resp, pdf);
}

// Builds one media group from its description. The handlers capture media by reference and run
// after this function has returned, so the argument must outlive the command tree; the constexpr
// objects above do, as they have static storage. A temporary GMedia would leave the handlers with
// a dangling reference.
void registerGMedia(cli::Command& root, const GMedia& media) {
    const std::string noun = media.noun;
    const std::string flag = idFlag(media);
    cli::Command& group = root.at(media.group);
    // A persistent flag is inherited by the commands below the group. That is why ls, create and
    // the gpdf update command can bind "lang" without declaring it themselves.
    group.persistentFlags().addText("lang", "l", "",
                                    "Language to use. If not set the servers\ndefault is used. Does not always have an "
                                    "effect.");

    auto& ls = group.add("ls", media.lsShort, {}, cli::noArgs());
    ls.prints = json::prints<json::List<records::globalMedia>>();
    ls.aliases = {"list"};
    // handleWith returns the GMediaOptions that the lambda will be given, so binding its lang
    // member connects the flag to the handler.
    ls.bind("lang", ls.handleWith<GMediaOptions>([&media](const GMediaOptions& o, const cli::Args&) {
                          runGMediaLs(media, o);
                      }).lang);

    auto& create = group.add("create", media.createShort, {}, cli::noArgs());
    // Marks the command as one that changes data, which is the declaration addDryRunFlags looks
    // for when it hands out --dry-run.
    create.writes = true;
    create.prints = json::prints<records::globalMedia>();
    create.aliases = {"new"};
    create.longHelp = std::string(media.createLongStart) + "\nReturns the metadata of the new global " + noun +
                      ".\nIf a language is provided with --lang, the\nfilename will be used as the name of the " + noun +
                      "\nin this language otherwise the default language\nis used.";
    // The reference is kept because two flags fill this object: --lang is bound on the next
    // statement and the file by the shared create helper.
    auto& createOptions = create.handleWith<GMediaOptions>(
        [&media](const GMediaOptions& o, const cli::Args&) { runGMediaCreate(media, o); });
    create.bind("lang", createOptions.lang);
    api::addDefaultMediaCreateFlags(create, createOptions.file);

    // The placeholder is derived from the group name, so the usage line reads "replace
    // [gimage-id]" for gimage.
    auto& replace = group.add("replace [" + flag + "]", media.replaceShort, {}, cli::exactArgs(1));
    replace.writes = true;
    replace.prints = json::prints<records::globalMedia>();
    replace.longHelp = "Replace the file of a global " + noun + " by uploading\na new one. Returns the updated global " +
                       noun + " object.\nThe " + noun + " to update is identified by its [" + flag +
                       "]. The\nname is not changed. Setting a --lang does not\nhave any effect.";
    // Just the file member is handed over. --lang is still accepted through the group's persistent
    // flag, but its value does not reach the options.
    api::addDefaultMediaReplaceFlags(
        replace, replace
                     .handleWith<GMediaOptions>([&media](const GMediaOptions& o, const cli::Args& args) {
                         runGMediaReplace(media, o, args);
                     })
                     .file);

    // Shared by the three classifier-entry commands below, which take the media ID as a flag and
    // not as an argument.
    const std::string idUsage = "The ID of the global " + noun + " (required)";
    // Starts in the middle of a sentence: it is appended to "In case any of the global image", so
    // the leading space must stay.
    const std::string ignoredNote = " or external classifier entry ids \ndoesn't exist, the command will "
                                    "automatically ignore it not resulting in an error";

    // A parent without a handler of its own; the work is done by the classifier-entry command
    // below it.
    auto& add = group.add("add", "Attach entities to global " + noun);
    auto& addEntry = add.add("classifier-entry", media.addEntryShort);
    addEntry.longHelp = "Add classifier entry to global " + noun + ". In case any of the global " + noun + ignoredNote;
    // This helper declares --classifier-entry-ids, which is why it comes before the markRequired
    // call that names that flag.
    api::addClassifierEntryAssignFlags(addEntry, "The IDs of the classifier entry (required)", api::SingleEntryFlag::no);
    addEntry.flags().addInt(flag, "", 0, idUsage);
    addEntry.markRequired("classifier-entry-ids");
    addEntry.markRequired(flag);
    // The asset type tells the shared handler what kind of object the entries are assigned to, and
    // flag tells it where to read the object's ID. The flag name must therefore equal the one
    // declared above.
    api::handleClassifierEntryAssignment(addEntry, media.assetType, flag, api::Assign::attach, api::SingleEntryFlag::no);

    auto& remove = group.add("remove", "Remove entities from global " + noun);
    auto& removeEntry = remove.add("classifier-entry", media.removeEntryShort);
    removeEntry.longHelp =
        "Remove classifier entry from global " + noun + ". In case any of the global " + noun + ignoredNote;
    api::addClassifierEntryAssignFlags(removeEntry, "The IDs of the classifier entry (required)",
                                       api::SingleEntryFlag::no);
    removeEntry.flags().addInt(flag, "", 0, idUsage);
    removeEntry.markRequired("classifier-entry-ids");
    removeEntry.markRequired(flag);
    // The same wiring as for add; Assign::detach is what turns the assignment into a removal.
    api::handleClassifierEntryAssignment(removeEntry, media.assetType, flag, api::Assign::detach,
                                         api::SingleEntryFlag::no);

    auto& get = group.add("get", media.getShort);
    get.longHelp = "Get command allows to fetch data for a global " + noun + ".";
    auto& getEntry = get.add("classifier-entry", media.getEntryShort);
    getEntry.longHelp = media.getEntryLong;
    getEntry.flags().addInt(flag, "", 0, idUsage);
    getEntry.markRequired(flag);
    // Reading entries goes through the collection path, unlike assignment, which uses the asset
    // type. IdFrom::flagOnly fits the command line here: the ID is declared as a required flag and
    // no argument is documented.
    api::handleGetClassifierEntries(getEntry, media.path, flag, api::IdFrom::flagOnly);
}

}  // namespace

// Registers the three groups, then adds the command that gpdf alone has. The update command binds
// "lang", which registerGMedia declares on the group, so it has to be added after that call.
void registerGMediaCommands(cli::Command& root) {
    registerGMedia(root, kGImage);
    registerGMedia(root, kGVideo);
    registerGMedia(root, kGPDF);

    auto& update = root.at("gpdf").add("update [gpdf-id]",
                                           "Update the name of global pdf. Returns the updated global pdf.",
                                           {}, cli::exactArgs(1));
    update.writes = true;
    update.prints = json::prints<records::gPDF>();
    update.flags().addText("name", "n", "", "Name of the global pdf (required)");
    update.markRequired("name");
    api::describeStdinBody(update);
    // The options are filled by the three bindings below; a flag left unbound would leave its
    // member at the default when runGPDFUpdate reads it.
    auto& updateOptions = update.handle(runGPDFUpdate);
    update.bind("lang", updateOptions.lang);
    update.bind("name", updateOptions.name);
    update.bind(api::kBodyFileFlag, updateOptions.bodyFile);
    // Names the flag that builds the body. --lang is not listed because it is not part of the
    // body.
    api::markBodyFlags(update, {"name"});
}

}  // namespace zem::cmd
