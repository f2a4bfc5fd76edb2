// Decodes one reply of `api/order` from a file and prints its items as `zem order ls` does:
// the fixed workload whose instruction count bench/callgrind.sh keeps as a regression guard.
// usage: decode_print FILE

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include "json/output.hpp"
#include "records/order.hpp"
#include "records/paging.hpp"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fputs("usage: decode_print FILE\n", stderr);
        return 2;
    }
    std::ifstream in(argv[1], std::ios::binary);
    std::ostringstream read;
    read << in.rdbuf();
    const std::string body = std::move(read).str();
    using Page = zem::records::paginatedOrder;
    Page page;
    auto printed = zem::json::parseJSONResponse(body, page);
    if (printed) printed = zem::json::parseModelAndPrintJSON(page.Items);
    if (!printed) {
        std::fprintf(stderr, "%s\n", printed.error().message.c_str());
        return 1;
    }
    return 0;
}
