/*
 * Changes, lists and prints the classifier entries attached to server objects, and sets up the
 * command leaves that do so. The handle functions connect a leaf's flags to an options object and
 * install a handler that reads it when the command runs. Attach and detach handlers choose the
 * entries and end in one PATCH; read handlers build a path from the identifier and print the
 * reply. Flags must be declared on a leaf before it is passed to a handle function.
 */
#include "api/classifier_entries.hpp"

#include <algorithm>

#include "api/input.hpp"
#include "api/pagination.hpp"
#include "api/request.hpp"
#include "json/describe.hpp"
#include "records/paging.hpp"

namespace zem::api {

void updateClassifierEntries(std::string_view typeName, const std::vector<std::int64_t>& assetIDs,
                             const std::vector<std::int64_t>& addClassifierIDs,
                             const std::vector<std::int64_t>& removeClassifierIDs) {
    requireConfig();
    if (std::any_of(addClassifierIDs.begin(), addClassifierIDs.end(), [](std::int64_t id) { return id < 1; }))
        fatal("Classifier entry IDs must be positive", ErrorKind::usage);
    // The list must hold exactly one ID of at least 1; an empty list and a list of two both end
    // the command before anything is sent.
    if (assetIDs.size() != 1 || assetIDs[0] < 1) fatal("Asset ID must be positive", ErrorKind::usage);

    records::updateClassifierEntriesAssets body;
    // For type "order" and asset 7, the map gets the key "order" with the array [7].
    body.Assets[std::string(typeName)] = json::Value(json::Value::Array{json::Value(assetIDs[0])});
    body.ExternalClassifiers.Attach.assign(addClassifierIDs.begin(), addClassifierIDs.end());
    body.ExternalClassifiers.Detach.assign(removeClassifierIDs.begin(), removeClassifierIDs.end());

    sendOrFail(call("PATCH", "api/external-classifier-entry/external-classifier-entry-assignments", encodeBody(body)), "Error occurred while updating the external classifier entries of " + std::string(typeName) + ": ");
    logLine("Successfully update external classifier entries of " + std::string(typeName));
}

json::List<records::classifierEntry> paginationOnClassifierEntries(const PagingOptions& paging, http::Values values,
                                                                   json::List<records::classifierEntry> classifierEntries) {
    constexpr std::string_view kPath = "api/external-classifier-entry";
    if (shouldFetchAll(paging)) {
        auto all = fetchAllPages<records::paginatedClassifierEntry>(kPath, std::move(values));
        // The list may be unset, and inserting through an unset one is invalid. With this, a fetch
        // that finds nothing still returns an empty list rather than an unset one.
        if (!classifierEntries) classifierEntries.emplace();
        classifierEntries->insert(classifierEntries->end(), all.begin(), all.end());
        return classifierEntries;
    }
    // In the single-page case the list passed in is ignored and only the requested page's items
    // are returned.
    applyPaginationParameters(values, paging);
    records::paginatedClassifierEntry page;
    getInto(kPath, values, page);
    return page.Items;
}

void addClassifierEntryAssignFlags(cli::Command& leaf, std::string idsUsage, SingleEntryFlag single) {
    leaf.writes = true;  // the assignment is a PATCH
    leaf.flags().addIntList("classifier-entry-ids", "", std::move(idsUsage));
    if (single == SingleEntryFlag::yes) {
        leaf.flags().addInt("classifier-entry-id", "", 0, "The ID of the classifier entry (required)");
        leaf.markDeprecated("classifier-entry-id", "please use --classifier-entry-ids instead");
    }
}

void runClassifierEntryAssignment(const ClassifierEntryAssignOptions& options, std::string_view assetType,
                                  Assign assign, SingleEntryFlag single) {
    std::vector<std::int64_t> entries = options.entryIDs;
    if (single == SingleEntryFlag::yes) {
        // A single ID above 0 replaces the whole list: entryID 5 with entryIDs 8 and 9 sends only
        // 5. At 0 or below it counts as not given, and the list must then have entries.
        if (options.entryID > 0) entries = {options.entryID};
        else if (entries.empty()) fatal("Either select classifier-entry-id or classifier-entry-ids flag ", ErrorKind::usage);
    }
    std::vector<std::int64_t> assets = {options.assetID};
    if (assign == Assign::attach) updateClassifierEntries(assetType, assets, entries, {});
    else updateClassifierEntries(assetType, assets, {}, entries);
}

void handleClassifierEntryAssignment(cli::Command& leaf, std::string assetType, std::string_view idFlag, Assign assign,
                                     SingleEntryFlag single) {
    // The handler runs after this function has returned, so it owns its copy of assetType. The
    // flags below are bound to the same options object that the handler receives.
    auto& options = leaf.handleWith<ClassifierEntryAssignOptions>(
        [assetType = std::move(assetType), assign, single](const ClassifierEntryAssignOptions& o, const cli::Args&) {
            runClassifierEntryAssignment(o, assetType, assign, single);
        });
    leaf.bind("classifier-entry-ids", options.entryIDs);
    // Bound only where the flag exists, so single must have the same value here as in
    // addClassifierEntryAssignFlags.
    if (single == SingleEntryFlag::yes) leaf.bind("classifier-entry-id", options.entryID);
    leaf.bind(idFlag, options.assetID);
    leaf.prints = json::printsNothing();
}

void handleGetClassifierEntries(cli::Command& leaf, std::string collectionPath, std::string idFlag, IdFrom from) {
    struct Options {
        std::int64_t id = 0;
    };
    // The path is moved into the handler, but idFlag is copied because the bind below still needs
    // it.
    auto& options = leaf.handleWith<Options>(
        [collectionPath = std::move(collectionPath), idFlag, from](const Options& o, const cli::Args& args) {
            const std::int64_t id = from == IdFrom::flagOnly ? o.id : getID(o.id, args, idFlag);
            json::List<records::classifierEntry> entries;
            // A collection path of "api/order" and ID 7 give
            // "api/order/7/external-classifier-entry".
            getAndPrint(collectionPath + "/" + std::to_string(id) + "/external-classifier-entry", {}, entries);
        });
    leaf.bind(idFlag, options.id);
    leaf.prints = json::prints<json::List<records::classifierEntry>>();
}

// Passing true yields an object whose only member is "archived" with the value true.
std::string archivedBody(bool archived) {
    return encodeBody(json::Value(json::Value::Object{{"archived", archived}}));
}

}  // namespace zem::api
