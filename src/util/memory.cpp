#include "util/memory.hpp"

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace zem::memory {

namespace {

constexpr std::uintptr_t kHugePage = std::uintptr_t{2} << 20;
constexpr std::size_t kMaxHeapStep = std::size_t{64} << 20;

// The end of the heap when it was last advised.
char* advisedBrk = nullptr;

}  // namespace

namespace detail {
bool watchingHeap = false;
}  // namespace detail

void adviseHugePages(const void* data, std::size_t size) {
#if defined(MADV_HUGEPAGE)
    if (data == nullptr || size < kLargeBytes) return;
    const auto begin = reinterpret_cast<std::uintptr_t>(data);
    const std::uintptr_t first = (begin + kHugePage - 1) & ~(kHugePage - 1);
    const std::uintptr_t last = (begin + size) & ~(kHugePage - 1);
    if (last <= first) return;
    // Advice only: a kernel without transparent huge pages refuses it, and nothing changes.
    (void)madvise(reinterpret_cast<void*>(first), last - first, MADV_HUGEPAGE);
#else
    (void)data;
    (void)size;
#endif
}

void expectHeapGrowth(std::size_t bytes) {
#if defined(__GLIBC__)
    if (bytes < kLargeBytes) return;
    // Each step is reserved whole (address space only until touched), so a step is capped: under
    // a tight address-space limit a large step would fail where the memory really used fits.
    // The heap still grows past it, a step at a time.
    const int step = static_cast<int>(std::min<std::size_t>(bytes, kMaxHeapStep));
    if (!detail::watchingHeap) {
        advisedBrk = static_cast<char*>(sbrk(0));
        detail::watchingHeap = true;
    }
    // Grow in one step of the expected size, and do not hand the memory back between the
    // frees of a decode. Blocks up to the allocator's largest threshold (32 MiB) come from
    // the heap as well, so that the body, the list and the texts share one advised stretch
    // instead of each starting with its own unaligned head of small pages.
    (void)mallopt(M_TOP_PAD, step);
    (void)mallopt(M_TRIM_THRESHOLD, step);
    (void)mallopt(M_MMAP_THRESHOLD, 32 << 20);
#else
    (void)bytes;
#endif
}

HugePageStart::HugePageStart() {
#if defined(__GLIBC__) && __GLIBC_PREREQ(2, 33)
    if (!detail::watchingHeap) return;
    // The free space at the heap's end (the allocator's top chunk) runs up to the break; a block
    // that fits no free gap is carved from its start, with its header in the 16 bytes before
    // it. A pad block that ends 16 bytes before the boundary puts the next block's header there
    // and its data on the boundary; allocating the pad grows the heap, which is advised before
    // the next block touches a byte of it: a page touched first would keep its whole 2 MiB
    // stretch in small pages.
    const auto end = reinterpret_cast<std::uintptr_t>(sbrk(0));
    const std::size_t free = mallinfo2().keepcost;
    constexpr std::uintptr_t kHeader = 2 * sizeof(std::size_t);
    if (end == static_cast<std::uintptr_t>(-1) || free == 0 || free > end) return;
    const std::uintptr_t start = end - free;
    std::uintptr_t boundary = (start + kHugePage - 1) & ~(kHugePage - 1);
    if (boundary - start < 8 * kHeader) boundary += kHugePage;
    void* pad = std::malloc(boundary - start - 2 * kHeader);
    if (pad == nullptr) return;
    if (reinterpret_cast<std::uintptr_t>(pad) != start + kHeader) {
        std::free(pad);  // taken from elsewhere: the boundary was not reached
        return;
    }
    m_pad = pad;
    detail::adviseHeapGrowth();
#endif
}

HugePageStart::~HugePageStart() {
    std::free(m_pad);
}

namespace detail {

void adviseHeapGrowth() {
    char* now = static_cast<char*>(sbrk(0));
    if (now == reinterpret_cast<char*>(-1) || now <= advisedBrk) return;
    adviseHugePages(advisedBrk, static_cast<std::size_t>(now - advisedBrk));
    advisedBrk = now;
}

}  // namespace detail

}  // namespace zem::memory
