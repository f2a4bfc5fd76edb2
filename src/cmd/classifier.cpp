// The classifier and classifier-filter commands: listing and reading external classifiers,
// archiving them, and listing classifier filters.

#include "api/input.hpp"
#include "api/request.hpp"
#include "cmd/families.hpp"
#include "records/classifier.hpp"

namespace zem::cmd {
namespace {

std::string classifierPath(std::int64_t id) { return "api/external-classifier/" + std::to_string(id); }

void runClassifierLs(cli::Command& cmd, const cli::Args&) {
    const bool all = cmd.getBool("all");
    if (all && cmd.changed("archived")) fatal("Use either --all or --archived flag");
    http::Values query;
    query["includePivot"] = {cmd.getBool("include-pivot") ? "true" : "false"};
    query["archived"] = {all ? std::string("include") : cmd.getString("archived")};
    json::List<records::classifier> classifiers;
    api::getAndPrint("api/external-classifier", query, classifiers);
}

void runClassifierGet(cli::Command& cmd, const cli::Args& args) {
    auto id = api::getID(cmd, args, "classifier-id");
    records::classifier classifier;
    api::getAndPrint(classifierPath(id), {}, classifier);
}

std::string archivedBody(bool archived) {
    return api::encodeBody(json::Value(json::Value::Object{{"archived", archived}}));
}

void runClassifierArchive(cli::Command& cmd, const cli::Args&) {
    const auto id = cmd.getInt("classifier-id");
    const std::string body = archivedBody(true);
    api::requireConfig();
    const std::string path = classifierPath(id);
    api::sendOrFail(api::call("PUT", path, body), "Error while Archiving " + path + ": ");
    logLine("Successfully archive classifier with ID " + std::to_string(id) + ".");
}

void runClassifierUnarchive(cli::Command& cmd, const cli::Args&) {
    const auto id = cmd.getInt("classifier-id");
    const std::string body = archivedBody(false);
    api::requireConfig();
    api::sendOrFail(api::call("PUT", classifierPath(id), body), "Error occur while un-archiving classifier: ");
    logLine("Successfully un-archive classifier with ID " + std::to_string(id) + ".");
}

void runClassifierFilterLs(cli::Command& cmd, const cli::Args&) {
    http::Values query;
    if (cmd.getBool("all")) query["archived"] = {"true"};
    json::List<records::classifierFilter> filters;
    api::getAndPrint("api/external-classifier-filter", query, filters);
}

}  // namespace

void registerClassifierCommands(cli::Command& root) {
    cli::Command& classifier = root.at("classifier");

    auto& ls = classifier.add("ls", "List external classifiers", runClassifierLs);
    ls.prints = json::prints<json::List<records::classifier>>();
    ls.aliases = {"list"};
    ls.longHelp =
        "List external classifiers. Archived classifiers are left out unless they are asked for\n"
        "with --archived=include (or --archived=only for archived classifiers alone).\n"
        "The entries of a classifier are listed with \"zem classifier-entry ls\".";
    ls.flags().addBool("all", "a", false, "Include archived external classifiers");
    ls.markDeprecated("all", "please use --archived=include instead");
    ls.flags().addBool("include-pivot", "", false, "Include pivot classifiers");
    ls.flags().addText("archived", "", "exclude",
                       "Filters the external classifiers by 'archived' property. Allowed values are: (include | "
                       "exclude | only)");
    ls.markChoices("archived", {"include", "exclude", "only"});

    auto& get = classifier.add("get [classifier-id]", "Get single classifier with ID", runClassifierGet,
                               cli::maximumNArgs(1));
    get.prints = json::prints<records::classifier>();
    get.flags().addInt("classifier-id", "", 0, "The ID of the classifier");

    auto& archive = classifier.add("archive", "Archive classifier", runClassifierArchive, cli::maximumNArgs(1));
    archive.prints = json::printsNothing();
    archive.flags().addInt("classifier-id", "", 0, "Archive classifier which belong to the specified classifier ID");
    archive.markRequired("classifier-id");

    auto& unarchive = classifier.add("unarchive", "Unarchive classifier", runClassifierUnarchive, cli::maximumNArgs(1));
    unarchive.prints = json::printsNothing();
    unarchive.flags().addInt("classifier-id", "", 0,
                             "Unarchive classifier which belong to the specified classifier ID");
    unarchive.markRequired("classifier-id");

    cli::Command& filter = root.at("classifier-filter");
    auto& filterLs = filter.add("ls", "List all classifier filters", runClassifierFilterLs);
    filterLs.prints = json::prints<json::List<records::classifierFilter>>();
    filterLs.aliases = {"list"};
    filterLs.flags().addBool("all", "a", false, "Include archived filters");
}

}  // namespace zem::cmd
