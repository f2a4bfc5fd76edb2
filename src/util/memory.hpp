#pragma once
// Large replies fill tens of megabytes of fresh memory exactly once: the body as it arrives,
// then the decoded records and their texts. On the virtual machines zem mostly runs on, each
// first touch of a 4 KiB page costs several microseconds in the kernel, which made page faults
// the largest single cost of a large list. These helpers ask the kernel to back such memory
// with 2 MiB pages instead; where it offers none, they change nothing.

#include <cstddef>

namespace zem::memory {

// Replies and lists below this size keep the allocator's ordinary behaviour.
inline constexpr std::size_t kLargeBytes = std::size_t{1} << 20;

// Asks for huge pages over the whole 2 MiB stretches inside [data, data + size). Ranges
// smaller than kLargeBytes are left alone.
void adviseHugePages(const void* data, std::size_t size);

namespace detail {
extern bool watchingHeap;
void adviseHeapGrowth();
}  // namespace detail

// Prepares the allocator for a decode that will allocate about `bytes` in small pieces: the
// heap then grows in steps of that size, and noteHeapGrowth advises each step for huge pages.
// Does nothing below kLargeBytes. Stays in force for the rest of the process.
void expectHeapGrowth(std::size_t bytes);

// Advises the stretch the heap grew by since the last call; cheap enough to call per decoded
// list element, and a no-op unless expectHeapGrowth was called.
inline void noteHeapGrowth() {
    if (detail::watchingHeap) detail::adviseHeapGrowth();
}

// While it lives, the next large block taken from the heap starts on a 2 MiB boundary, in a
// stretch of the heap advised before any byte of it was touched, so that the block is backed
// by huge pages from its first byte (a stretch whose first touch comes before the advice keeps
// small pages). Does nothing unless expectHeapGrowth was called, or when the heap is not laid
// out as expected.
class HugePageStart {
public:
    HugePageStart();
    ~HugePageStart();
    HugePageStart(const HugePageStart&) = delete;
    HugePageStart& operator=(const HugePageStart&) = delete;

private:
    void* m_pad = nullptr;
};

// Advises a large block just allocated, wherever the allocator took it from: the stretch the
// heap grew by for it, or the block's own mapping.
inline void adviseNewBlock(const void* data, std::size_t size) {
    noteHeapGrowth();
    adviseHugePages(data, size);
}

}  // namespace zem::memory
