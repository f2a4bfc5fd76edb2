#pragma once
// Paging flags, their query keys and the fetch-all loop of the list commands.

#include <chrono>
#include <iterator>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include "api/request.hpp"
#include "cli/command.hpp"
#include "http/url.hpp"
#include "json/types.hpp"
#include "util/progress.hpp"

namespace zem::api {

// Page size of the fetch-all loop, and the pause after every page it fetches.
inline constexpr int kFetchAllPageSize = 200;
inline constexpr std::chrono::milliseconds kPagePause{500};

// The values of the paging flags.
struct PagingOptions {
    std::string pageSize;
    std::int64_t pageIndex = 0;
};

// Adds --page-size (empty: fetch everything) and --page-index, bound to `options`.
void addPaginationFlags(cli::Command& cmd, PagingOptions& options);
// Adds --page-size (default "100", "all" fetches everything) and --page-index, bound to `options`.
void addForcePaginationFlags(cli::Command& cmd, PagingOptions& options);

// Sets pageSize and pageIndex when a page size is given.
void applyPaginationParameters(http::Values& values, const PagingOptions& paging);
// Sets pageSize and pageIndex from the forced paging flags.
void applyForcePaginationParameters(http::Values& values, const PagingOptions& paging);
// Tells whether every page is to be fetched: page size empty, "all", or below 1.
bool shouldFetchAll(const PagingOptions& paging);

// What a page without "items" (or with "items": null) means: an empty page (the list commands),
// or a reply that is no page of a list (`zem api --paginate`, which knows nothing of the path).
enum class MissingItems { emptyPage, fail };

// Ends the command when the reply to page `index` is not that page: a server that ignores
// pageIndex answers the same full page again and again, and the loop would never end.
void checkPage(std::int64_t index, std::int64_t answered, bool hasItems, MissingItems missing);

// Fetches pages of `pageSize` from index 0 until a page does not hold exactly `pageSize`
// items, pausing after every page, and hands each page's items to `onPage` in the order received.
// A page whose pageIndex is not the one asked for ends the command before its items are handed
// on (so is a page without items, when `missing` says so).
// When the output prints each page as it arrives, a failing page's line names its index, as
// the lines of the pages before it are already printed. The progress line counts the pages
// and items so far. `request` is the GET of the list (headers and filters set), sent once per
// page with its paging keys.
template <class Envelope, class OnPage>
void forEachPage(Call request, int pageSize, OnPage&& onPage, MissingItems missing = MissingItems::emptyPage) {
    request.query["pageSize"] = {std::to_string(pageSize)};
    const json::Shaper* shaper = json::output().shaper();
    const bool streams = shaper != nullptr && shaper->streams();
    progress::Line line;
    std::uint64_t records = 0;
    for (int index = 0;; ++index) {
        request.query["pageIndex"] = {std::to_string(index)};
        const std::string before = streams ? "Error fetching page index " + std::to_string(index) + ": " : "";
        Envelope page;
        readReply(sendOrFailRunning(request, before), page, before);
        checkPage(index, page.PageIndex, page.Items.has_value(), missing);
        std::size_t count = page.Items ? page.Items->size() : 0;
        if (page.Items) onPage(std::move(*page.Items));
        records += count;
        line.pages(index + 1, records);
        std::this_thread::sleep_for(kPagePause);
        if (count != static_cast<std::size_t>(pageSize)) break;
    }
}

template <class Envelope, class OnPage>
void forEachPage(std::string_view path, http::Values values, int pageSize, OnPage&& onPage) {
    forEachPage<Envelope>(get(path, std::move(values)), pageSize, std::forward<OnPage>(onPage));
}

// Fetches every page as `forEachPage` does and returns all items in the order received.
template <class Envelope>
auto fetchAllPages(std::string_view path, http::Values values, int pageSize = kFetchAllPageSize) {
    using Item = typename decltype(Envelope::Items)::value_type::value_type;
    std::vector<Item> collected;
    forEachPage<Envelope>(path, std::move(values), pageSize, [&](std::vector<Item>&& items) {
        collected.insert(collected.end(), std::make_move_iterator(items.begin()), std::make_move_iterator(items.end()));
    });
    return collected;
}

// Fetches every page of `request` and prints the items as one list through the command's
// output, page by page (a failure to print is `failPrefix` and the error).
template <class Envelope>
void printAllPages(Call request, std::string_view failPrefix, int pageSize = kFetchAllPageSize,
                   MissingItems missing = MissingItems::emptyPage) {
    using Item = typename decltype(Envelope::Items)::value_type::value_type;
    auto out = json::output().pieces<Item>();
    forEachPage<Envelope>(
        std::move(request), pageSize,
        [&](std::vector<Item>&& items) { valueOrFatal(out.add(std::move(items)), failPrefix); }, missing);
    valueOrFatal(out.finish(), failPrefix);
}

template <class Envelope>
void printAllPages(std::string_view path, http::Values values, std::string_view failPrefix,
                   int pageSize = kFetchAllPageSize) {
    printAllPages<Envelope>(get(path, std::move(values)), failPrefix, pageSize);
}

enum class Paging { optional, forced };

// Lists `path` with the command's paging flags (filters already in `values`) and prints the
// items, never the envelope (a print failure is "Error parsing model: %s"): every page,
// collected, or the one page asked for.
template <class Envelope>
void runPaginatedList(const PagingOptions& options, std::string_view path, http::Values values, Paging paging) {
    constexpr std::string_view kPrintFailure = "Error parsing model: ";
    if (paging == Paging::optional) applyPaginationParameters(values, options);
    if (shouldFetchAll(options)) {
        printAllPages<Envelope>(path, std::move(values), kPrintFailure);
        return;
    }
    if (paging == Paging::forced) applyForcePaginationParameters(values, options);
    Envelope page;
    getInto(path, std::move(values), page);
    printModel(page.Items, kPrintFailure);
}

}  // namespace zem::api
