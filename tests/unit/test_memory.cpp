// The memory advice for large replies: a large block allocated while a HugePageStart lives
// starts on a 2 MiB boundary, inside a stretch already advised for huge pages.

#include <gtest/gtest.h>
#include <malloc.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "util/memory.hpp"

namespace zem {
namespace {

// The VmFlags line of the mapping that holds `address`, from /proc/self/smaps.
std::string mappingFlags(const void* address) {
    const auto at = reinterpret_cast<std::uintptr_t>(address);
    std::ifstream smaps("/proc/self/smaps");
    std::string line;
    bool inside = false;
    while (std::getline(smaps, line)) {
        std::uintptr_t begin = 0, end = 0;
        char dash = 0;
        std::istringstream head(line);
        if (head >> std::hex >> begin >> dash >> end && dash == '-' && line.find(':') > line.find(' ')) {
            inside = begin <= at && at < end;
            continue;
        }
        if (inside && line.starts_with("VmFlags:")) return line;
    }
    return "";
}

TEST(Memory, ALargeBlockStartsOnAnAdvisedHugePage) {
#if !defined(__GLIBC__) || defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the heap is laid out by glibc's allocator only";
#else
    constexpr std::size_t kBlock = std::size_t{3} << 20;
    memory::expectHeapGrowth(3 * kBlock);
    // Small blocks first, so that the heap's free end sits anywhere.
    void* small[7];
    for (std::size_t i = 0; i < 7; ++i) small[i] = std::malloc(1000 + 4096 * i);
    // Where the heap's free end starts: the pad fills the gap from there to the block.
    const auto freeStart = reinterpret_cast<std::uintptr_t>(sbrk(0)) - mallinfo2().keepcost;
    void* block = nullptr;
    {
        const memory::HugePageStart onHugePage;
        block = std::malloc(kBlock);
    }
    ASSERT_NE(block, nullptr);
    // The pad before the block was handed back: a block of the pad's size, allocated before
    // anything else, takes its place (had it stayed, nothing could lie between the heap's
    // former free end and the block).
    const auto blockAt = reinterpret_cast<std::uintptr_t>(block);
    void* again = std::malloc(blockAt - freeStart - 32);
    EXPECT_GE(reinterpret_cast<std::uintptr_t>(again), freeStart);
    EXPECT_LT(reinterpret_cast<std::uintptr_t>(again), blockAt);
    std::free(again);
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(block) % (std::uintptr_t{2} << 20), 0u);
    std::ifstream thp("/sys/kernel/mm/transparent_hugepage/enabled");
    std::string modes;
    std::getline(thp, modes);
    if (modes.find("[never]") == std::string::npos && !modes.empty()) {
        EXPECT_NE(mappingFlags(block).find(" hg"), std::string::npos) << mappingFlags(block);
    }
    std::free(block);
    for (void* p : small) std::free(p);
#endif
}

}  // namespace
}  // namespace zem
