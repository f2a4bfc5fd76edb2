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
    const char* createLongStart;
    const char* replaceShort;
    const char* addEntryShort;
    const char* removeEntryShort;
    const char* getEntryShort;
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

void runGMediaLs(const GMedia& media, const cli::Command& cmd) {
    json::List<records::globalMedia> items;
    api::getAndPrint(media.path, api::langQuery(cmd), items);
}

void runGMediaCreate(const GMedia& media, const cli::Command& cmd) {
    records::globalMedia created;
    api::runDefaultMediaCreate(cmd, media.path, created);
}

void runGMediaReplace(const GMedia& media, const cli::Command& cmd, const cli::Args& args) {
    records::globalMedia replaced;
    api::runDefaultMediaReplace(cmd, std::string(media.path) + "/" + args[0] + "/original", replaced);
}

void runGMediaClassifierEntry(const GMedia& media, const cli::Command& cmd, api::Assign assign) {
    api::runClassifierEntryAssignment(cmd, media.assetType, idFlag(media), assign, api::SingleEntryFlag::no);
}

void runGMediaGetClassifierEntry(const GMedia& media, const cli::Command& cmd, const cli::Args& args) {
    api::runGetClassifierEntries(cmd, args, media.path, idFlag(media));
}

// Renames a global PDF; with --lang the language is activated afterwards, and the record
// printed is the one the rename returned.
void runGPDFUpdate(cli::Command& cmd, const cli::Args& args) {
    api::requireConfig();
    const std::string path = std::string(kGPDF.path) + "/" + args[0];
    const http::Values query = api::langQuery(cmd);
    std::string body;
    if (api::isDataPipedIn()) {
        body = api::getDataFromStdin();
    } else {
        json::Value::Object values;
        if (auto name = cmd.getString("name"); !name.empty()) values["name"] = name;
        body = api::encodeBody(json::Value(values));
    }
    auto resp = api::sendOrFail(api::call("PATCH", path, body, query), "Error updating global pdf: ");
    if (auto lang = cmd.getString("lang"); !lang.empty())
        api::sendOrFail(api::call("POST", path + "/lang/" + lang, std::nullopt, query), "Error activating language: ");
    records::gPDF pdf;
    api::printReply(resp, pdf);
}

void registerGMedia(cli::Command& root, const GMedia& media) {
    const std::string noun = media.noun;
    const std::string flag = idFlag(media);
    cli::Command& group = root.at(media.group);
    group.persistentFlags().addText("lang", "l", "",
                                    "Language to use. If not set the servers\ndefault is used. Does not always have an "
                                    "effect.");

    auto& ls = group.add("ls", media.lsShort, [&media](cli::Command& cmd, const cli::Args&) { runGMediaLs(media, cmd); },
                         cli::noArgs());
    ls.prints = json::prints<json::List<records::globalMedia>>();
    ls.aliases = {"list"};

    auto& create = group.add(
        "create", media.createShort, [&media](cli::Command& cmd, const cli::Args&) { runGMediaCreate(media, cmd); },
        cli::noArgs());
    create.prints = json::prints<records::globalMedia>();
    create.aliases = {"new"};
    create.longHelp = std::string(media.createLongStart) + "\nReturns the metadata of the new global " + noun +
                      ".\nIf a language is provided with --lang, the\nfilename will be used as the name of the " + noun +
                      "\nin this language otherwise the default language\nis used.";
    api::addDefaultMediaCreateFlags(create);

    auto& replace = group.add(
        "replace [" + flag + "]", media.replaceShort,
        [&media](cli::Command& cmd, const cli::Args& args) { runGMediaReplace(media, cmd, args); }, cli::exactArgs(1));
    replace.prints = json::prints<records::globalMedia>();
    replace.longHelp = "Replace the file of a global " + noun + " by uploading\na new one. Returns the updated global " +
                       noun + " object.\nThe " + noun + " to update is identified by its [" + flag +
                       "]. The\nname is not changed. Setting a --lang does not\nhave any effect.";
    api::addDefaultMediaReplaceFlags(replace);

    const std::string idUsage = "The ID of the global " + noun + " (required)";
    const std::string ignoredNote = " or external classifier entry ids \ndoesn't exist, the command will "
                                    "automatically ignore it not resulting in an error";

    auto& add = group.add("add", "Attach entities to global " + noun);
    auto& addEntry = add.add("classifier-entry", media.addEntryShort, [&media](cli::Command& cmd, const cli::Args&) {
        runGMediaClassifierEntry(media, cmd, api::Assign::attach);
    });
    addEntry.prints = json::printsNothing();
    addEntry.longHelp = "Add classifier entry to global " + noun + ". In case any of the global " + noun + ignoredNote;
    api::addClassifierEntryAssignFlags(addEntry, "The IDs of the classifier entry (required)", api::SingleEntryFlag::no);
    addEntry.flags().addInt(flag, "", 0, idUsage);
    addEntry.markRequired("classifier-entry-ids");
    addEntry.markRequired(flag);

    auto& remove = group.add("remove", "Remove entities from global " + noun);
    auto& removeEntry = remove.add("classifier-entry", media.removeEntryShort,
                                   [&media](cli::Command& cmd, const cli::Args&) {
                                       runGMediaClassifierEntry(media, cmd, api::Assign::detach);
                                   });
    removeEntry.prints = json::printsNothing();
    removeEntry.longHelp =
        "Remove classifier entry from global " + noun + ". In case any of the global " + noun + ignoredNote;
    api::addClassifierEntryAssignFlags(removeEntry, "The IDs of the classifier entry (required)",
                                       api::SingleEntryFlag::no);
    removeEntry.flags().addInt(flag, "", 0, idUsage);
    removeEntry.markRequired("classifier-entry-ids");
    removeEntry.markRequired(flag);

    auto& get = group.add("get", media.getShort);
    get.longHelp = "Get command allows to fetch data for a global " + noun + ".";
    auto& getEntry = get.add("classifier-entry", media.getEntryShort, [&media](cli::Command& cmd, const cli::Args& args) {
        runGMediaGetClassifierEntry(media, cmd, args);
    });
    getEntry.prints = json::prints<json::List<records::classifierEntry>>();
    getEntry.longHelp = media.getEntryLong;
    getEntry.flags().addInt(flag, "", 0, idUsage);
    getEntry.markRequired(flag);
}

}  // namespace

void registerGMediaCommands(cli::Command& root) {
    registerGMedia(root, kGImage);
    registerGMedia(root, kGVideo);
    registerGMedia(root, kGPDF);

    auto& update = root.at("gpdf").add("update [gpdf-id]",
                                           "Update the name of global pdf. Returns the updated global pdf.",
                                           runGPDFUpdate, cli::exactArgs(1));
    update.prints = json::prints<records::gPDF>();
    update.flags().addText("name", "n", "", "Name of the global pdf (required)");
    update.markRequired("name");
    api::describeStdinBody(update);
}

}  // namespace zem::cmd
