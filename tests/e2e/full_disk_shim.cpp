// Loaded with LD_PRELOAD into the zem binary: a disk that fills up. Once ZEM_TEST_DISK_BYTES
// bytes have gone into regular files, every further write to a regular file fails with ENOSPC
// (after writing what still fits, as a real file system does). Writes to pipes, sockets and
// terminals pass unchanged.
#include <dlfcn.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

namespace {
long long g_left = -1;
}

extern "C" ssize_t write(int fd, const void* buffer, size_t count) {
    using Write = ssize_t (*)(int, const void*, size_t);
    static Write real = reinterpret_cast<Write>(dlsym(RTLD_NEXT, "write"));
    struct stat info {};
    if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) return real(fd, buffer, count);
    if (g_left < 0) {
        const char* budget = std::getenv("ZEM_TEST_DISK_BYTES");
        g_left = budget != nullptr ? std::atoll(budget) : 0;
    }
    if (g_left == 0) {
        errno = ENOSPC;
        return -1;
    }
    if (static_cast<long long>(count) > g_left) count = static_cast<size_t>(g_left);
    const ssize_t n = real(fd, buffer, count);
    if (n > 0) g_left -= n;
    return n;
}
