#pragma once
// Writing a file so that its name changes only once the new content is whole: the bytes go
// into a fresh file beside the target, which takes the target's place when the last byte is
// written and flushed. Until then an existing file stays as it was, byte for byte; a failure,
// or SIGINT, SIGTERM or SIGHUP, removes the fresh file again.

#include <expected>
#include <memory>
#include <string>
#include <string_view>

namespace zem::http {

// What stopped a file read or write: `opened` tells a failed open from a later failure;
// `message` reads "<open|read|write|close|rename> <path>: <reason>".
struct FileError {
    bool opened = false;
    std::string message;
};

// One file being written at `path`:
// - a new name or a regular file: a hidden file in the same folder, created with the final
//   mode (the one an existing file has, else 0666 less the creation mask) and, where the
//   user may, its owner; renamed over `path` on `commit`;
// - a device, pipe or socket: written in place, as there is nothing to replace;
// - a symbolic link is followed when the running user owns it (each link of a chain), and
//   refused when not, so a link planted in a shared folder cannot redirect the write;
// - a folder is refused.
class TargetFile {
public:
    static std::expected<TargetFile, FileError> open(const std::string& path);

    TargetFile(TargetFile&&) noexcept;
    TargetFile& operator=(TargetFile&&) noexcept;
    ~TargetFile();  // without a commit: the fresh file is removed

    std::expected<void, FileError> write(std::string_view data);
    // Flushes the content to the disk and puts the file in the target's place.
    std::expected<void, FileError> commit();

private:
    struct State;
    explicit TargetFile(std::unique_ptr<State> state);
    std::unique_ptr<State> m_state;
};

}  // namespace zem::http
