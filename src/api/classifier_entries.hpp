#pragma once
// Attaching classifier entries to server objects, reading them back, and listing entries.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "api/pagination.hpp"
#include "cli/command.hpp"
#include "http/url.hpp"
#include "records/classifier.hpp"

namespace zem::api {

// Attaches `addClassifierIDs` to and detaches `removeClassifierIDs` from the one object in
// `assetIDs` of kind `typeName` ("order", "globalImage", ...) with one PATCH.
void updateClassifierEntries(std::string_view typeName, const std::vector<std::int64_t>& assetIDs,
                             const std::vector<std::int64_t>& addClassifierIDs,
                             const std::vector<std::int64_t>& removeClassifierIDs);

// Lists classifier entries matching `values` with the command's paging flags: every page
// appended to `classifierEntries` (which is returned), or just the items of the one page asked for.
json::List<records::classifierEntry> paginationOnClassifierEntries(const PagingOptions& paging, http::Values values,
                                                                   json::List<records::classifierEntry> classifierEntries);

// The body that archives (true) or restores (false) a classifier or a classifier entry.
std::string archivedBody(bool archived);

enum class Assign { attach, detach };
// Whether a family still accepts the single-entry --classifier-entry-id besides the list.
enum class SingleEntryFlag { no, yes };

// Adds --classifier-entry-ids (and, with SingleEntryFlag::yes, the deprecated
// --classifier-entry-id) to an attach or detach leaf.
void addClassifierEntryAssignFlags(cli::Command& leaf, std::string idsUsage, SingleEntryFlag single);

// The values of an attach or detach leaf's flags.
struct ClassifierEntryAssignOptions {
    std::vector<std::int64_t> entryIDs;  // --classifier-entry-ids
    std::int64_t entryID = 0;            // --classifier-entry-id, where the family has it
    std::int64_t assetID = 0;            // the object's identifier flag
};

// Handler body of an attach or detach leaf: the object, the entries (the single entry wins
// when given), then `updateClassifierEntries`.
void runClassifierEntryAssignment(const ClassifierEntryAssignOptions& options, std::string_view assetType,
                                  Assign assign, SingleEntryFlag single);

// Makes `leaf`, whose flags are declared (the object's identifier in the integer flag
// `idFlag`), an attach or detach leaf for objects of kind `assetType`.
void handleClassifierEntryAssignment(cli::Command& leaf, std::string assetType, std::string_view idFlag, Assign assign,
                                     SingleEntryFlag single);

// Where a read leaf takes its identifier: the flag, or else the first argument (`getID`: a flag
// of 0 falls back to the argument), or the flag alone (the flag is required, 0 is used as given
// and arguments play no part).
enum class IdFrom { flagOrArgument, flagOnly };

// Makes `leaf`, whose integer flag `idFlag` is declared, a read leaf:
// GET <collectionPath>/<id>/external-classifier-entry, printed.
void handleGetClassifierEntries(cli::Command& leaf, std::string collectionPath, std::string idFlag,
                                IdFrom from = IdFrom::flagOrArgument);

}  // namespace zem::api
