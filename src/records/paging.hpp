#pragma once
// The paging envelopes of list replies: page index, page size and the page's items.

#include "records/admin.hpp"
#include "records/classifier.hpp"
#include "records/common.hpp"
#include "records/instruction.hpp"
#include "records/order.hpp"
#include "records/progress.hpp"

namespace zem::records {

// One page of a list reply holding `Item` records.
template <class Item>
struct paginated {
    std::uint32_t PageIndex = 0;
    std::uint32_t PageSize = 0;
    List<Item> Items;
};
template <class Item>
constexpr auto fieldTable(Tag<paginated<Item>>) {
    return std::tuple{
        field("pageIndex", &paginated<Item>::PageIndex),
        field("pageSize",  &paginated<Item>::PageSize),
        field("items",     &paginated<Item>::Items),
    };
}

using paginatedInstruction = paginated<instruction>;
using paginatedOrder = paginated<order>;
using paginatedProgress = paginated<progressWithoutPDFProperty>;
using paginatedTask = paginated<task>;
using paginatedGroup = paginated<group>;
using paginatedClassifierEntry = paginated<classifierEntry>;

}  // namespace zem::records
