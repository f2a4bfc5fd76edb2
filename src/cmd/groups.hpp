#pragma once
// The two senders that several group commands share.

#include <cstdint>
#include <string_view>
#include <vector>

#include "json/value.hpp"

namespace zem::cmd {

// Checks that every group identifier is positive, then sends `jsonValues` with PATCH to
// api/groups; `typeName` ("archived", "un-archived") names the action in the messages.
void archiveUnarchiveGroups(const json::Value& jsonValues, const std::vector<std::int64_t>& groupIDs,
                            std::string_view typeName);

// Checks that every user identifier is positive, then sends `jsonValues` with POST to
// api/groups/<id>/user; `typeName` names the action in the messages.
void addRemoveUsersGroup(const json::Value& jsonValues, std::int32_t id, const std::vector<std::int64_t>& userIDs,
                         std::string_view typeName);

}  // namespace zem::cmd
