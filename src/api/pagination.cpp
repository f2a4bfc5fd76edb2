/*
 * Declares the paging flags, turns their values into query keys and decides between one page and
 * all of them. The flags fill a PagingOptions, which runPaginatedList passes to shouldFetchAll and
 * the apply functions. The page size stays text because it may be empty or "all"; it is parsed
 * only where a number is needed.
 */
#include "api/pagination.hpp"

#include "util/strings.hpp"

namespace zem::api {
namespace {

// Ends the command unless --page-index is 0 or more; returns it in decimal.
std::string pageIndexText(const PagingOptions& paging) {
    auto index = paging.pageIndex;
    // Zero passes, being the index of the first page.
    if (index < 0) fatal("pageIndex needs to be a positive integer", ErrorKind::usage);
    return std::to_string(index);
}

std::int64_t pageSizeNumber(const std::string& text) {
    auto size = parseDecimal(text);
    if (!size) fatal("Flag page-size is not a valid integer: " + text, ErrorKind::usage);
    return *size;
}

}  // namespace

// The missing list is tested first, so a reply that is no page at all is reported as such and not
// as a wrong index.
void checkPage(std::int64_t index, std::int64_t answered, bool hasItems, MissingItems missing) {
    const std::string before = "Error fetching page index " + std::to_string(index) + ": ";
    if (!hasItems && missing == MissingItems::fail)
        fatal(before + "the reply has no \"items\" list, so it is no page of a paged list");
    if (answered != index) fatal(before + "the server answered with page index " + std::to_string(answered));
}

void addPaginationFlags(cli::Command& cmd, PagingOptions& options) {
    cmd.flags().addText("page-size", "", "", "Limit the maximum of returned entities. Can be between 20 and 200.");
    cmd.flags().addInt("page-index", "", 0, "The page index used for pagination, starts with 0.");
    cmd.bind("page-size", options.pageSize);
    cmd.bind("page-index", options.pageIndex);
}

void addForcePaginationFlags(cli::Command& cmd, PagingOptions& options) {
    cmd.flags().addText("page-size", "", "100",
                        "Limit the maximum of returned entities. Can be between 20 and 200. If you want to fetch all "
                        "entries you can use \"all\".");
    cmd.flags().addInt("page-index", "", 0, "The page index used for pagination, starts with 0. (default: \"0\")");
    cmd.bind("page-size", options.pageSize);
    cmd.bind("page-index", options.pageIndex);
}

void applyPaginationParameters(http::Values& values, const PagingOptions& paging) {
    const std::string& size = paging.pageSize;
    // Without a page size, --page-index is neither sent nor checked. In the fetch-all case,
    // forEachPage overwrites both keys anyway.
    if (size.empty()) return;
    values["pageSize"] = {size};
    values["pageIndex"] = {pageIndexText(paging)};
}

void applyForcePaginationParameters(http::Values& values, const PagingOptions& paging) {
    const std::string& size = paging.pageSize;
    // Called only for its check: the size is sent as typed. "all" would end the command here, so
    // runPaginatedList asks shouldFetchAll first.
    pageSizeNumber(size);
    values["pageSize"] = {size};
    values["pageIndex"] = {pageIndexText(paging)};
}

bool shouldFetchAll(const PagingOptions& paging) {
    const std::string& size = paging.pageSize;
    // Both must be caught before parsing, which would end the command on them. Of the numbers, "0"
    // and "-5" also fetch everything, while "50" asks for one page.
    if (size.empty() || size == "all") return true;
    return pageSizeNumber(size) < 1;
}

}  // namespace zem::api
