/*
 * Points descriptors 1 and 2 at temporary files while a callable runs, puts them back, and returns
 * what the files hold.
 */
#pragma once
// Captures what a piece of code writes to the process's stdout and stderr.

#include <unistd.h>

#include <cstdio>
#include <string>

namespace zem::testing {

struct Captured {
    std::string out, err;
};

template <class F>
Captured capture(F&& f) {
    // Text buffered earlier must leave for the real streams now, or it would land in the capture.
    std::fflush(stdout);
    std::fflush(stderr);
    FILE* outFile = std::tmpfile();
    FILE* errFile = std::tmpfile();
    int savedOut = dup(1), savedErr = dup(2);
    dup2(fileno(outFile), 1);
    dup2(fileno(errFile), 2);
    auto restore = [&] {
        // Flushed while the descriptors still point at the files, so the last buffered text is
        // captured.
        std::fflush(stdout);
        std::fflush(stderr);
        dup2(savedOut, 1);
        dup2(savedErr, 2);
        close(savedOut);
        close(savedErr);
    };
    try {
        f();
    } catch (...) {
        // The streams come back before the exception travels on; the captured text is dropped.
        restore();
        throw;
    }
    restore();
    auto slurp = [](FILE* file) {
        std::string text;
        // The duplicated descriptor shares its file offset with `file`, which therefore stands at
        // the end after the writes.
        std::rewind(file);
        char buf[4096];
        std::size_t n;
        while ((n = std::fread(buf, 1, sizeof buf, file)) > 0) text.append(buf, n);
        std::fclose(file);
        return text;
    };
    return {slurp(outFile), slurp(errFile)};
}

}  // namespace zem::testing
