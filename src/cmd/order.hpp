#pragma once
// What the order commands share across their files: the listing filters, which the
// scheduled-order listing reuses, and the one-order read behind update, copy and publish.

#include <cstdint>

#include "cli/command.hpp"
#include "http/http.hpp"
#include "records/order.hpp"
#include "util/error.hpp"

namespace zem::cmd {

// Adds the filter flags that `order ls` and `order scheduled ls` have in common.
void addOrderLsFlags(cli::Command& cmd);

// Builds the listing query from the filters of `addOrderLsFlags` and, where the command has
// it, from --archived.
http::Values orderLsCreateValues(const cli::Command& cmd);

// Reads order `id` into `order`; the error text is what the caller prints.
Result<void> fetchOrder(std::int32_t id, records::order& order);

// Registers the order leaves that write an order's data or move it through its life.
void registerOrderEditCommands(cli::Command& order);

}  // namespace zem::cmd
