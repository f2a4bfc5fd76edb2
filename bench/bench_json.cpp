// Decoding and printing pages of records, as `zem ... ls --page-size=all` does for every page.
// Target: decoding and printing a page of 200 records stays below 5 ms (negligible next to the
// 500 ms pause between pages), and a collected list of 20,000 entries below 250 ms of CPU.
// Measured on the 2-core build machine (Release): about 0.6 ms to decode and 0.6 ms to print a
// page of 200 progresses; 84 ms to decode and print 20,000 classifier entries.
// Build with -DZEM_BUILD_BENCH=ON and run build/bench/bench_json.

#include <benchmark/benchmark.h>

#include <string>

#include "json/codec.hpp"
#include "records/classifier.hpp"
#include "records/paging.hpp"
#include "records/progress.hpp"

namespace {

// Builds a page of `n` progress records the way the server sends them.
std::string progressPage(int n) {
    std::string items;
    for (int i = 0; i < n; ++i) {
        if (i) items += ',';
        items += R"({"id":)" + std::to_string(i) +
                 R"(,"name":"Inspection & check <line 4>","instructionId":77,"instructionName":"Weld seam",)"
                 R"("comments":null,"numOfSteps":12,"stepIndex":3,"createdAt":"2024-05-01T08:15:30.123456Z",)"
                 R"("createdBy":5,"createdByUserName":"anna","updatedAt":"2024-05-02T10:00:00+02:00",)"
                 R"("updatedBy":null,"updatedByUserName":null,"orderId":9,"state":"in-progress","offline":false,)"
                 R"("passed":"none","localeCode":"en","revision":2,)"
                 R"("availableLocales":[{"instructionId":77,"localeCode":"en"},{"instructionId":78,"localeCode":"de"}],)"
                 R"("unknownKey":{"nested":[1,2,3]}})";
    }
    return R"({"pageIndex":0,"pageSize":200,"items":[)" + items + "]}";
}

std::string entryList(int n) {
    std::string items = "[";
    for (int i = 0; i < n; ++i) {
        if (i) items += ',';
        items += R"({"id":)" + std::to_string(i) +
                 R"(,"name":"Entry","externalClassifierId":3,"data":{"code":"A-1","size":[10,20],"label":"x & y"},)"
                 R"("createdAt":"2024-01-01","createdBy":1,"createdByUserName":"a","updatedAt":"2024-01-02",)"
                 R"("updatedBy":2,"archived":false,"updatedByUserName":"b"})";
    }
    return items + "]";
}

void decodeProgressPage(benchmark::State& state) {
    const std::string body = progressPage(200);
    for (auto _ : state) {
        zem::records::paginatedProgress page;
        auto r = zem::json::decode(body, page);
        benchmark::DoNotOptimize(r);
        benchmark::DoNotOptimize(page);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * body.size()));
}
BENCHMARK(decodeProgressPage);

void printProgressPage(benchmark::State& state) {
    zem::records::paginatedProgress page;
    (void)zem::json::decode(progressPage(200), page);
    for (auto _ : state) {
        auto text = zem::json::JSONMarshalIndentNoEscape(page.Items, "", "  ");
        benchmark::DoNotOptimize(text);
    }
}
BENCHMARK(printProgressPage);

void decodeAndPrintEntries(benchmark::State& state) {
    const std::string body = entryList(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        zem::json::List<zem::records::classifierEntry> entries;
        (void)zem::json::decode(body, entries);
        auto text = zem::json::JSONMarshalIndentNoEscape(entries, "", "  ");
        benchmark::DoNotOptimize(text);
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(decodeAndPrintEntries)->Arg(200)->Arg(20000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
