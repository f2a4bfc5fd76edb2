/*
 * Writes a file's content under a hidden name and renames it over the target at the end.
 * TargetFile::open resolves the path, then either opens a device or the like in place or creates
 * the hidden file; write sends bytes to that descriptor, and commit must come last, as it closes
 * it. The State object owns the descriptor and the hidden file, so dropping a TargetFile before
 * commit cleans both up.
 */
#include "http/target_file.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <optional>
#include <random>

#include "http/text.hpp"
#include "util/signal_cleanup.hpp"

namespace zem::http {
namespace {

// Links followed at most, as the kernel does when it resolves a path.
constexpr int kMaxLinks = 40;

std::unexpected<FileError> openError(const std::string& path, int error) {
    return std::unexpected(FileError{false, fileErrorText("open", path, error)});
}

// The folder part of `path` with its final "/", or "" for a bare name.
std::string folderOf(const std::string& path) {
    const auto slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

// Adds 16 random hexadecimal digits, four from each of four device calls. The name keeps the
// target's folder, because rename works only within one file system.
std::string freshName(const std::string& folder) {
    static constexpr char kHex[] = "0123456789abcdef";
    std::random_device device;
    std::string name = folder + ".zem-";
    for (int i = 0; i < 4; ++i) {
        auto bits = static_cast<unsigned>(device());
        for (int j = 0; j < 4; ++j, bits >>= 4) name += kHex[bits & 0xf];
    }
    return name + ".part";
}

enum class Kind { fresh, replace, inPlace };

struct Resolved {
    std::string path;  // the name written: the target, or where its links lead
    Kind kind = Kind::fresh;
    // Filled by lstat; without meaning when kind is fresh, since that call failed.
    struct stat info {};
};

std::expected<Resolved, FileError> resolve(const std::string& target) {
    Resolved resolved;
    resolved.path = target;
    // The round after the fortieth link may still find a file; one more link ends in ELOOP.
    for (int links = 0; links <= kMaxLinks; ++links) {
        if (::lstat(resolved.path.c_str(), &resolved.info) != 0) {
            // A link that leads nowhere also arrives here, so the file is created at the place it
            // names.
            if (errno != ENOENT) return openError(target, errno);
            resolved.kind = Kind::fresh;
            return resolved;
        }
        const mode_t type = resolved.info.st_mode & S_IFMT;
        if (type == S_IFDIR) return openError(target, EISDIR);
        if (type == S_IFREG) {
            resolved.kind = Kind::replace;
            return resolved;
        }
        if (type != S_IFLNK) {
            resolved.kind = Kind::inPlace;
            return resolved;
        }
        if (resolved.info.st_uid != ::geteuid())
            return std::unexpected(
                FileError{false, "open " + target + ": refusing to follow a symbolic link owned by another user"});
        // One byte more than the link's stated length, so a full buffer shows that the text may
        // have been cut.
        std::string link(static_cast<std::size_t>(resolved.info.st_size) + 1, '\0');
        const ssize_t length = ::readlink(resolved.path.c_str(), link.data(), link.size());
        if (length < 0) return openError(target, errno);
        if (static_cast<std::size_t>(length) >= link.size()) return openError(target, ENAMETOOLONG);  // changed meanwhile
        link.resize(static_cast<std::size_t>(length));
        // A relative link counts from the folder that holds it: "a/b" linking to "c" gives "a/c".
        resolved.path = link.starts_with("/") ? link : folderOf(resolved.path) + link;
    }
    return openError(target, ELOOP);
}

}  // namespace

struct TargetFile::State {
    std::string path;   // as the caller named it, for messages
    std::string final;  // where the content ends up
    std::string fresh;  // the hidden file written first; empty when written in place
    int fd = -1;
    bool committed = false;
    std::optional<signals::RemoveOnSignal> guard;

    State() = default;
    State(const State&) = delete;
    State& operator=(const State&) = delete;
    ~State() {
        if (fd >= 0) ::close(fd);
        // Runs before the guard member is destroyed, so the hidden file is removed while its guard
        // still exists.
        if (!fresh.empty() && !committed) ::unlink(fresh.c_str());
    }

    // Names the caller's path rather than the hidden file, and sets opened because these steps
    // follow a successful open.
    std::unexpected<FileError> failure(const char* operation, int error) const {
        return std::unexpected(FileError{true, fileErrorText(operation, path, error)});
    }
};

TargetFile::TargetFile(std::unique_ptr<State> state) : m_state(std::move(state)) {}
// The source is left without a State, so write and commit must not be called on it.
TargetFile::TargetFile(TargetFile&&) noexcept = default;
TargetFile& TargetFile::operator=(TargetFile&&) noexcept = default;
TargetFile::~TargetFile() = default;

std::expected<TargetFile, FileError> TargetFile::open(const std::string& path) {
    auto resolved = resolve(path);
    if (!resolved) return std::unexpected(resolved.error());
    auto state = std::make_unique<State>();
    state->path = path;
    state->final = resolved->path;
    if (resolved->kind == Kind::inPlace) {
        state->fd = ::open(state->final.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY);
        if (state->fd < 0) return openError(path, errno);
        return TargetFile(std::move(state));
    }

    const bool replacing = resolved->kind == Kind::replace;
    const mode_t mode = replacing ? resolved->info.st_mode & 07777 : 0666;
    const std::string folder = folderOf(state->final);
    for (int attempt = 0; attempt < 16 && state->fd < 0; ++attempt) {
        // Created and guarded with the signals held, so no signal finds it unguarded.
        const signals::Held held;
        std::string name = freshName(folder);
        // O_EXCL refuses a name that exists, even as a link; the loop then draws another. Special
        // mode bits are held back until fchmod below.
        const int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode & 0777);
        if (fd < 0) {
            if (errno == EEXIST) continue;
            return openError(path, errno);
        }
        state->fd = fd;
        state->fresh = std::move(name);
        state->guard.emplace(state->fresh);
    }
    if (state->fd < 0) return openError(path, EEXIST);
    if (replacing) {
        // The new file takes the old one's owner where the user may give it (root may), and
        // its mode in full, which the creation mask may have cut.
        struct stat created {};
        if (::fstat(state->fd, &created) == 0 &&
            (created.st_uid != resolved->info.st_uid || created.st_gid != resolved->info.st_gid))
            (void)::fchown(state->fd, resolved->info.st_uid, resolved->info.st_gid);
        // Follows fchown because a change of owner can clear the set-user-ID and set-group-ID
        // bits. On failure state goes out of scope and removes the hidden file.
        if (::fchmod(state->fd, mode) != 0) return openError(path, errno);
    }
    return TargetFile(std::move(state));
}

std::expected<void, FileError> TargetFile::write(std::string_view data) {
    while (!data.empty()) {
        const ssize_t n = ::write(m_state->fd, data.data(), data.size());
        if (n < 0) {
            if (errno == EINTR) continue;
            return m_state->failure("write", errno);
        }
        // A write may take only part of the data; the loop goes on with the rest.
        data.remove_prefix(static_cast<std::size_t>(n));
    }
    return {};
}

std::expected<void, FileError> TargetFile::commit() {
    State& s = *m_state;
    // In-place targets skip this, as fsync fails on pipes and sockets.
    if (!s.fresh.empty() && ::fsync(s.fd) != 0) return s.failure("write", errno);
    const int fd = s.fd;
    // Cleared before close, so the destructor does not close the same number again, even when
    // close reports an error.
    s.fd = -1;
    if (::close(fd) != 0) return s.failure("close", errno);
    if (s.fresh.empty()) return {};
    if (::rename(s.fresh.c_str(), s.final.c_str()) != 0) return s.failure("rename", errno);
    s.committed = true;
    return {};
}

}  // namespace zem::http
