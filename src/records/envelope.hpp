#pragma once
// The paging envelope of list replies: page index, page size and the page's items. Each
// record header names the envelope of its own lists beside the record
// (`using paginatedOrder = paginated<order>;`).

#include "records/common.hpp"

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
    return Fields{
        field("pageIndex", &paginated<Item>::PageIndex),
        field("pageSize",  &paginated<Item>::PageSize),
        field("items",     &paginated<Item>::Items),
    };
}

}  // namespace zem::records
