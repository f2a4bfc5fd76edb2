#pragma once
// Attaching classifier entries to server objects, reading them back, and listing entries.

#include <cstdint>
#include <string_view>
#include <vector>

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
json::List<records::classifierEntry> paginationOnClassifierEntries(const cli::Command& cmd, http::Values values,
                                                                   json::List<records::classifierEntry> classifierEntries);

enum class Assign { attach, detach };
// Whether a family still accepts the single-entry --classifier-entry-id besides the list.
enum class SingleEntryFlag { no, yes };

// Adds --classifier-entry-ids (and, with SingleEntryFlag::yes, the deprecated
// --classifier-entry-id) to an attach or detach leaf.
void addClassifierEntryAssignFlags(cli::Command& leaf, std::string idsUsage, SingleEntryFlag single);

// Handler body of an attach or detach leaf: the object from `idFlag`, the entries from the
// entry flags, then `updateClassifierEntries`.
void runClassifierEntryAssignment(const cli::Command& cmd, std::string_view assetType, std::string_view idFlag,
                                  Assign assign, SingleEntryFlag single);

// Handler body of a read leaf: GET <collectionPath>/<id>/external-classifier-entry, printed.
void runGetClassifierEntries(const cli::Command& cmd, const cli::Args& args, std::string_view collectionPath,
                             std::string_view idFlag);

}  // namespace zem::api
