#pragma once
// What the order commands share across their files: the listing filters, which the
// scheduled-order listing reuses, and the one-order read behind update, copy and publish.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "cli/command.hpp"
#include "http/http.hpp"
#include "records/order.hpp"
#include "util/error.hpp"

namespace zem::cmd {

// The filters that `order ls` and `order scheduled ls` have in common.
struct OrderLsFilter {
    std::string startDate, dueDate, createdAt, updatedAt;
    std::optional<std::string> classifierCombination;  // sent only when given
    bool includeClassifierChildren = false;
    bool includeClassifierParents = false;
    std::vector<std::int64_t> classifierIDs, classifierEntryIDs;
    std::string lang;
    std::string search;
    std::optional<bool> canBeTakenOver;
    std::vector<std::int64_t> subAssigneeIDs, assigneeIDs, priorities;
    std::vector<std::string> customOrderIDs;
    std::string archived;  // only the order listing has --archived; empty: not sent
};

// Adds the filter flags that `order ls` and `order scheduled ls` have in common, bound to `filter`.
void addOrderLsFlags(cli::Command& cmd, OrderLsFilter& filter);

// Builds the listing query from `filter`.
http::Values orderLsCreateValues(const OrderLsFilter& filter);

// Returns the path of order `id`.
std::string orderPath(std::int64_t id);

// Registers the order leaves that write an order's data or move it through its life.
void registerOrderEditCommands(cli::Command& order);

}  // namespace zem::cmd
