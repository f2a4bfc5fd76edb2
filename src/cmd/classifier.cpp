// The classifier and classifier-filter commands: listing and reading external classifiers,
// archiving them, and listing classifier filters.

#include "api/classifier_entries.hpp"
#include "api/input.hpp"
#include "api/request.hpp"
#include "cmd/families.hpp"
#include "records/classifier.hpp"

namespace zem::cmd {
namespace {

// Shared by get, archive and unarchive, so all three address the same resource; id 5 gives
// "api/external-classifier/5".
std::string classifierPath(std::int64_t id) { return "api/external-classifier/" + std::to_string(id); }

// Filled from the flags bound in registerClassifierCommands. The --archived flag lands in two
// fields, because the handler needs both its text and whether it is present.
struct ClassifierLsOptions {
    bool all = false;
    bool includePivot = false;
    // Only its presence is tested, to detect a clash with --all; the query takes its text from
    // archivedValue.
    std::optional<std::string> archived;  // given on the command line, or the default
    std::string archivedValue;
};

// Shared by get, archive and unarchive. Zero is the flag's default as well, so it stands for no ID
// given by flag.
struct ClassifierIDOptions {
    std::int64_t classifierID = 0;
};

struct ClassifierFilterLsOptions {
    bool all = false;
};

// Turns the flags into one GET query and prints the decoded list. The clash between --all and
// --archived is checked first, so a contradictory command line ends before any request is made.
void runClassifierLs(const ClassifierLsOptions& options, const cli::Args&) {
    if (options.all && options.archived) fatal("Use either --all or --archived flag", ErrorKind::usage);
    http::Values query;
    query["includePivot"] = {options.includePivot ? "true" : "false"};
    // The parameter is sent on every call. The deprecated --all is translated to "include" here,
    // which makes it equal to --archived=include; otherwise the flag's own text goes out,
    // "exclude" by default.
    query["archived"] = {options.all ? std::string("include") : options.archivedValue};
    json::List<records::classifier> classifiers;
    api::getAndPrint("api/external-classifier", query, classifiers);
}

// The flag value and the positional arguments both go to getID, so "get 5" and "get
// --classifier-id=5" are two ways to name the classifier.
void runClassifierGet(const ClassifierIDOptions& options, const cli::Args& args) {
    auto id = api::getID(options.classifierID, args, "classifier-id");
    records::classifier classifier;
    api::getAndPrint(classifierPath(id), {}, classifier);
}

// Takes the ID from the flag alone, which the registration marks as required; positional arguments
// are not read. The success line is logged only after sendOrFail has returned.
void runClassifierArchive(const ClassifierIDOptions& options, const cli::Args&) {
    const auto id = options.classifierID;
    const std::string body = api::archivedBody(true);
    api::requireConfig();
    // Kept in a variable because the error prefix repeats it, for example "Error while Archiving
    // api/external-classifier/5: ".
    const std::string path = classifierPath(id);
    api::sendOrFail(api::call("PUT", path, body), "Error while Archiving " + path + ": ");
    logLine("Successfully archive classifier with ID " + std::to_string(id) + ".");
}

// Mirror of runClassifierArchive: the same PUT to the same path, with the archived state in the
// body set to false.
void runClassifierUnarchive(const ClassifierIDOptions& options, const cli::Args&) {
    const auto id = options.classifierID;
    const std::string body = api::archivedBody(false);
    api::requireConfig();
    api::sendOrFail(api::call("PUT", classifierPath(id), body), "Error occur while un-archiving classifier: ");
    logLine("Successfully un-archive classifier with ID " + std::to_string(id) + ".");
}

// Unlike runClassifierLs, the archived parameter is sent only with --all, and its value is "true"
// rather than one of the include, exclude and only words.
void runClassifierFilterLs(const ClassifierFilterLsOptions& options, const cli::Args&) {
    http::Values query;
    if (options.all) query["archived"] = {"true"};
    json::List<records::classifierFilter> filters;
    api::getAndPrint("api/external-classifier-filter", query, filters);
}

}  // namespace

// Both groups are fetched from root by name, while their subcommands are added here. For each
// subcommand the flags are declared first, then handle ties in the function and yields its options
// object, and bind connects flags to that object's fields.
void registerClassifierCommands(cli::Command& root) {
    cli::Command& classifier = root.at("classifier");

    auto& ls = classifier.add("ls", "List external classifiers");
    ls.prints = json::prints<json::List<records::classifier>>();
    ls.aliases = {"list"};
    ls.longHelp =
        "List external classifiers. Archived classifiers are left out unless they are asked for\n"
        "with --archived=include (or --archived=only for archived classifiers alone).\n"
        "The entries of a classifier are listed with \"zem classifier-entry ls\".";
    ls.flags().addBool("all", "a", false, "Include archived external classifiers");
    // The flag still works: runClassifierLs maps it to the value named in this message.
    ls.markDeprecated("all", "please use --archived=include instead");
    ls.flags().addBool("include-pivot", "", false, "Include pivot classifiers");
    ls.flags().addText("archived", "", "exclude",
                       "Filters the external classifiers by 'archived' property. Allowed values are: (include | "
                       "exclude | only)");
    ls.markChoices("archived", {"include", "exclude", "only"});
    auto& lsOptions = ls.handle(runClassifierLs);
    ls.bind("all", lsOptions.all);
    ls.bind("include-pivot", lsOptions.includePivot);
    // Bound twice on purpose: the optional records presence for the check against --all, the
    // string supplies the query value.
    ls.bind("archived", lsOptions.archived);
    ls.bind("archived", lsOptions.archivedValue);

    auto& get = classifier.add("get [classifier-id]", "Get single classifier with ID", {}, cli::maximumNArgs(1));
    get.prints = json::prints<records::classifier>();
    get.flags().addInt("classifier-id", "", 0, "The ID of the classifier");
    // With a single field to fill, the options object returned by handle is used in place instead
    // of being named.
    get.bind("classifier-id", get.handle(runClassifierGet).classifierID);

    auto& archive = classifier.add("archive", "Archive classifier", {}, cli::maximumNArgs(1));
    // Set on the subcommands that change data on the server; ls and get leave it alone.
    archive.writes = true;
    archive.prints = json::printsNothing();
    archive.flags().addInt("classifier-id", "", 0, "Archive classifier which belong to the specified classifier ID");
    archive.markRequired("classifier-id");
    archive.bind("classifier-id", archive.handle(runClassifierArchive).classifierID);

    auto& unarchive = classifier.add("unarchive", "Unarchive classifier", {}, cli::maximumNArgs(1));
    unarchive.writes = true;
    unarchive.prints = json::printsNothing();
    unarchive.flags().addInt("classifier-id", "", 0,
                             "Unarchive classifier which belong to the specified classifier ID");
    unarchive.markRequired("classifier-id");
    unarchive.bind("classifier-id", unarchive.handle(runClassifierUnarchive).classifierID);

    cli::Command& filter = root.at("classifier-filter");
    auto& filterLs = filter.add("ls", "List all classifier filters");
    filterLs.prints = json::prints<json::List<records::classifierFilter>>();
    filterLs.aliases = {"list"};
    filterLs.flags().addBool("all", "a", false, "Include archived filters");
    // The only option of this list; there is no --archived flag here, so no clash has to be
    // checked.
    filterLs.bind("all", filterLs.handle(runClassifierFilterLs).all);
}

}  // namespace zem::cmd
