#include "json/jq.hpp"

#include <dlfcn.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstring>
#include <fstream>
#include <utility>

extern "C" {
#include <jq.h>
}

#include "json/writer.hpp"
#include "util/shared_library.hpp"

namespace zem::json {

namespace {

// The shared library of jq as Debian installs it.
constexpr const char* kLibraryName = "libjq.so.1";

// The functions of libjq this file calls, looked up once when the first filter is compiled:
// a command without a filter does not load the library and its own dependencies.
struct Library {
#define ZEM_JQ_FUNCTIONS(X)                                                                                   \
    X(jq_init) X(jq_set_error_cb) X(jq_compile) X(jq_start) X(jq_next) X(jq_teardown) X(jq_halted)            \
        X(jq_get_exit_code) X(jq_get_error_message) X(jv_parse_sized) X(jv_get_kind) X(jv_copy) X(jv_free)     \
            X(jv_invalid_has_msg) X(jv_invalid_get_msg) X(jv_string_value) X(jv_string_length_bytes)          \
                X(jv_number_value) X(jv_array_length) X(jv_array_get) X(jv_object_iter) X(jv_object_iter_next) \
                    X(jv_object_iter_valid) X(jv_object_iter_key) X(jv_object_iter_value) X(jv_dump_string)  \
                        X(jq_set_attr) X(jv_string) X(jv_array) X(jv_equal)
#define ZEM_JQ_MEMBER(name) decltype(&::name) name = nullptr;
    ZEM_JQ_FUNCTIONS(ZEM_JQ_MEMBER)
#undef ZEM_JQ_MEMBER
};

// Loads libjq, or tells why it could not be loaded.
Result<const Library*> library() {
    static const Result<Library> loaded = []() -> Result<Library> {
        auto handle = openSharedLibrary(kLibraryName, RTLD_NOW | RTLD_LOCAL);
        if (!handle)
            return fail(std::string("--jq needs the jq library (") + kLibraryName + "): " + handle.error().message);
        Library lib;
        std::string missing;
#define ZEM_JQ_LOOKUP(name) bindSymbol(*handle, #name, lib.name, missing);
        ZEM_JQ_FUNCTIONS(ZEM_JQ_LOOKUP)
#undef ZEM_JQ_LOOKUP
        if (!missing.empty()) return fail(std::string("--jq: the jq library (") + kLibraryName + ") lacks " + missing);
        return lib;
    }();
    if (!loaded) return std::unexpected(loaded.error());
    return &*loaded;
}

// Owns one jv value of the library.
class Owned {
public:
    Owned(const Library& lib, jv value) : m_lib(&lib), m_value(value) {}
    Owned(const Owned&) = delete;
    Owned& operator=(const Owned&) = delete;
    ~Owned() { m_lib->jv_free(m_value); }

    const jv& get() const { return m_value; }
    jv_kind kind() const { return m_lib->jv_get_kind(m_value); }
    // Hands out a new reference, for the library's functions that consume their argument.
    jv copy() const { return m_lib->jv_copy(m_value); }

private:
    const Library* m_lib;
    jv m_value;
};

// The text of a message value: a string as it is, anything else as compact JSON.
std::string messageText(const Library& lib, const Owned& message) {
    if (message.kind() == JV_KIND_STRING) return lib.jv_string_value(message.get());
    const Owned dumped(lib, lib.jv_dump_string(message.copy(), 0));
    return std::string("(not a string): ") + lib.jv_string_value(dumped.get());
}

// Writes a number: integral values without fraction or exponent, others in our writer's form.
// An integral value beyond 2^53 is written with its shortest round-trip digits and zeros after
// them, as jq writes it.
void writeNumber(Writer& w, double d) {
    if (!std::isfinite(d)) {
        w.null();
    } else if (d != std::trunc(d)) {
        w.number(d);
    } else if (std::fabs(d) < 9007199254740992.0) {
        w.integer(static_cast<std::int64_t>(d));
    } else {
        char buffer[64];
        const auto end = std::to_chars(buffer, buffer + sizeof buffer, d, std::chars_format::scientific).ptr;
        const std::string_view text(buffer, static_cast<std::size_t>(end - buffer));
        const std::size_t e = text.find('e');
        std::string digits;
        for (const char c : text.substr(0, e)) {
            if (c != '.') digits += c;
        }
        const bool negative = digits.starts_with('-');
        if (negative) digits.erase(0, 1);
        const std::size_t exponent = static_cast<std::size_t>(std::stoi(std::string(text.substr(e + 1))));
        digits.resize(exponent + 1, '0');
        w.rawValue((negative ? "-" : "") + digits);
    }
}

void writeValue(const Library& lib, Writer& w, const Owned& value) {
    switch (value.kind()) {
        case JV_KIND_INVALID:
        case JV_KIND_NULL: w.null(); break;
        case JV_KIND_FALSE: w.boolean(false); break;
        case JV_KIND_TRUE: w.boolean(true); break;
        case JV_KIND_NUMBER: writeNumber(w, lib.jv_number_value(value.get())); break;
        case JV_KIND_STRING:
            w.string(std::string_view(lib.jv_string_value(value.get()),
                                      static_cast<std::size_t>(lib.jv_string_length_bytes(value.copy()))));
            break;
        case JV_KIND_ARRAY: {
            w.beginArray();
            const int length = lib.jv_array_length(value.copy());
            for (int i = 0; i < length; ++i) {
                w.element();
                writeValue(lib, w, Owned(lib, lib.jv_array_get(value.copy(), i)));
            }
            w.endArray();
            break;
        }
        case JV_KIND_OBJECT: {
            w.beginObject();
            const jv& object = value.get();
            for (int it = lib.jv_object_iter(object); lib.jv_object_iter_valid(object, it);
                 it = lib.jv_object_iter_next(object, it)) {
                const Owned key(lib, lib.jv_object_iter_key(object, it));
                w.key(std::string_view(lib.jv_string_value(key.get()),
                                       static_cast<std::size_t>(lib.jv_string_length_bytes(key.copy()))));
                writeValue(lib, w, Owned(lib, lib.jv_object_iter_value(object, it)));
            }
            w.endObject();
            break;
        }
    }
}

// Keeps the first message the compiler reports, in one line: "jq: error: " and the echo of
// the filter's text on the following lines are left out.
void keepFirstMessage(void* data, jv message) {
    auto* state = static_cast<std::pair<const Library*, std::string>*>(data);
    const Library& lib = *state->first;
    const Owned owned(lib, message);
    if (!state->second.empty()) return;
    std::string text = messageText(lib, owned);
    if (text.starts_with("jq: error: ")) text.erase(0, 11);
    text = text.substr(0, text.find('\n'));
    if (text.ends_with(':')) text.pop_back();
    state->second = text;
}

// Nesting past this many levels of arrays and objects is refused in a result: printing it
// would take our writer (and freeing it the library) as deep into the stack.
constexpr int kMaxResultDepth = 10000;

// The memory a filter may take beyond what the worker held before the run: a floor, or this
// many times the input's size for large inputs (the library holds a document in about four
// times its text).
constexpr std::size_t kMemoryFloor = std::size_t{1} << 30;
constexpr std::size_t kMemoryPerInputByte = 16;

// How often the worker's memory is looked at while it runs.
constexpr int kWatchMilliseconds = 20;

// Defines error/1 and error/0 anew ahead of the user's filter: the library takes error(null)
// for no error at all (the filter then ends without results and without failing), so a null
// message is raised as a marker the worker turns back into "null". On one line, so the line
// numbers of the library's messages stay those of the filter.
constexpr std::string_view kPrelude =
    "def __zem_raise($m): error($m); "
    "def error(msg): msg as $m | if $m == null then __zem_raise({\"__zem_error_null__\": true}) "
    "else __zem_raise($m) end; def error: error(.); ";
constexpr std::string_view kNullMarker = R"({"__zem_error_null__":true})";

// Tells whether a filter starts with an import or include directive (after comments and an
// optional module directive). Modules are read from files, which a filter given on the
// command line has no business with; the library also stops the process on some of them.
bool importsModules(std::string_view filter) {
    std::size_t i = 0;
    const auto skipBlanks = [&] {
        while (i < filter.size()) {
            const char c = filter[i];
            if (c == '#') {
                while (i < filter.size() && filter[i] != '\n') ++i;
            } else if (c == ' ' || c == '\t' || c == '\n' || c == '\r') {
                ++i;
            } else {
                break;
            }
        }
    };
    const auto word = [&] {
        const std::size_t start = i;
        const auto identifier = [](char c) { return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '_'; };
        while (i < filter.size() && (identifier(filter[i]) || filter.substr(i, 2) == "::")) i += filter.substr(i, 2) == "::" ? 2 : 1;
        return filter.substr(start, i - start);
    };
    skipBlanks();
    std::string_view first = word();
    if (first == "module") {
        i = filter.find(';', i);
        if (i == std::string_view::npos) return false;
        ++i;
        skipBlanks();
        first = word();
    }
    return first == "import" || first == "include";
}

// The time in seconds, or milliseconds when not whole seconds.
std::string durationText(std::chrono::milliseconds limit) {
    const auto count = limit.count();
    return count % 1000 == 0 ? std::to_string(count / 1000) + " s" : std::to_string(count) + " ms";
}

// Tells whether `value` (not consumed) nests deeper than `limit` levels.
bool deeperThan(const Library& lib, const jv& value, int limit) {
    const jv_kind kind = lib.jv_get_kind(value);
    if (kind != JV_KIND_ARRAY && kind != JV_KIND_OBJECT) return false;
    if (limit == 0) return true;
    if (kind == JV_KIND_ARRAY) {
        const int length = lib.jv_array_length(lib.jv_copy(value));
        for (int i = 0; i < length; ++i) {
            const Owned element(lib, lib.jv_array_get(lib.jv_copy(value), i));
            if (deeperThan(lib, element.get(), limit - 1)) return true;
        }
        return false;
    }
    for (int it = lib.jv_object_iter(value); lib.jv_object_iter_valid(value, it); it = lib.jv_object_iter_next(value, it)) {
        const Owned member(lib, lib.jv_object_iter_value(value, it));
        if (deeperThan(lib, member.get(), limit - 1)) return true;
    }
    return false;
}

// The frames between zem and its jq worker: a tag byte, a length, the bytes.
enum Tag : char {
    kCompiled = 'k',     // worker: the filter compiled
    kNotCompiled = 'c',  // worker: it did not, with the message
    kInput = 'i',        // zem: a document to run the filter on (layout and raw first)
    kResult = 'r',       // worker: one result's text
    kFailed = 'e',       // worker: the run failed, with the message (ends the run)
    kDone = 'd',         // worker: the run ended
};

bool writeAll(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t n = ::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
}

bool sendFrame(int fd, Tag tag, std::string_view payload) {
    std::string head(1, tag);
    const std::uint64_t size = payload.size();
    head.append(reinterpret_cast<const char*>(&size), sizeof size);
    return writeAll(fd, head) && writeAll(fd, payload);
}

bool readAll(int fd, char* to, std::size_t size) {
    while (size > 0) {
        const ssize_t n = ::read(fd, to, size);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        to += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

// The worker: compiles the filter and runs it on each document zem sends, until zem closes
// the channel. It never returns.
[[noreturn]] void serve(int channel, std::string_view filter) {
    const auto lib = library();
    if (!lib) {
        sendFrame(channel, kNotCompiled, lib.error().message);
        ::_exit(0);
    }
    const Library& l = **lib;
    jq_state* jq = l.jq_init();
    if (jq == nullptr) {
        sendFrame(channel, kNotCompiled, "--jq: the jq library could not start");
        ::_exit(0);
    }
    std::pair<const Library*, std::string> errors{&l, {}};
    l.jq_set_error_cb(jq, keepFirstMessage, &errors);
    // No folder to look modules up in: a module directive that passes the check fails to compile.
    l.jq_set_attr(jq, l.jv_string("JQ_LIBRARY_PATH"), l.jv_array());
    l.jq_set_attr(jq, l.jv_string("JQ_ORIGIN"), l.jv_string("/nonexistent"));
    const std::string program = std::string(kPrelude) + std::string(filter);
    if (filter.find('\0') != std::string_view::npos || !l.jq_compile(jq, program.c_str())) {
        sendFrame(channel, kNotCompiled,
                  "Invalid --jq filter: " + (errors.second.empty() ? std::string("it does not compile") : errors.second));
        ::_exit(0);
    }
    if (!sendFrame(channel, kCompiled, {})) ::_exit(0);
    while (true) {
        char head[3 + sizeof(std::uint64_t)];
        if (!readAll(channel, head, sizeof head) || head[0] != kInput) ::_exit(0);
        std::uint64_t size = 0;
        std::memcpy(&size, head + 3, sizeof size);
        std::string input(size, '\0');
        if (!readAll(channel, input.data(), input.size())) ::_exit(0);
        const auto layout = head[1] == 'i' ? JqLayout::indented : JqLayout::compact;
        const auto raw = head[2] == 'r' ? JqRaw::yes : JqRaw::no;

        const jv parsed = l.jv_parse_sized(input.data(), static_cast<int>(input.size()));
        if (l.jv_get_kind(parsed) == JV_KIND_INVALID) {
            const Owned message(l, l.jv_invalid_get_msg(parsed));
            sendFrame(channel, kFailed, "jq: error: the output could not be read: " + messageText(l, message));
            continue;
        }
        l.jq_start(jq, parsed, 0);
        std::string failure;
        while (failure.empty()) {
            const jv next = l.jq_next(jq);
            if (l.jv_get_kind(next) != JV_KIND_INVALID) {
                if (deeperThan(l, next, kMaxResultDepth)) {
                    // Freeing so deep a value would recurse as deep: the worker ends without it.
                    sendFrame(channel, kFailed,
                              "jq: error: a result is nested deeper than " + std::to_string(kMaxResultDepth) +
                                  " levels of arrays and objects");
                    ::_exit(0);
                }
                const Owned result(l, next);
                std::string text;
                if (raw == JqRaw::yes && result.kind() == JV_KIND_STRING) {
                    text.assign(l.jv_string_value(result.get()),
                                static_cast<std::size_t>(l.jv_string_length_bytes(result.copy())));
                } else {
                    Writer w = layout == JqLayout::indented ? Writer(EscapeHTML::no, "", "  ") : Writer(EscapeHTML::no);
                    writeValue(l, w, result);
                    text = w.take();
                }
                if (!sendFrame(channel, kResult, text)) ::_exit(0);
                continue;
            }
            const Owned result(l, next);
            if (l.jq_halted(jq)) {
                const Owned code(l, l.jq_get_exit_code(jq));
                // `halt` ends the results; `halt_error` ends them as an error with its message.
                if (code.kind() == JV_KIND_INVALID || (code.kind() == JV_KIND_NUMBER && l.jv_number_value(code.get()) == 0))
                    break;
                const Owned message(l, l.jq_get_error_message(jq));
                std::string text = messageText(l, message);
                while (text.ends_with('\n')) text.pop_back();
                failure = "jq: error: " + text;
            } else if (l.jv_invalid_has_msg(result.copy())) {
                const Owned message(l, l.jv_invalid_get_msg(result.copy()));
                std::string text = messageText(l, message);
                if (text == "(not a string): " + std::string(kNullMarker)) text = "(not a string): null";
                failure = "jq: error: " + text;
            } else {
                break;
            }
        }
        if (!sendFrame(channel, failure.empty() ? kDone : kFailed, failure)) ::_exit(0);
    }
}

// The resident memory of process `pid` in bytes, or 0 when it cannot be read.
std::size_t residentBytes(pid_t pid) {
    std::ifstream statm("/proc/" + std::to_string(pid) + "/statm");
    std::size_t pages = 0, resident = 0;
    if (!(statm >> pages >> resident)) return 0;
    return resident * static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
}

}  // namespace

// The worker process that runs the filter, and the channel to it. The jq library runs only
// there: whatever a filter does to it (a crash, an abort, memory without end, a run without
// end) ends the worker, never zem, which reports it in one line.
struct JqFilter::State {
    pid_t pid = -1;
    int channel = -1;  // both ways: documents out, results in
    int errors = -1;   // what the worker writes on its standard error (the `stderr` builtin)
    JqLimits limits;
    std::string failure;  // once set, the worker is gone and every run fails with it

    ~State() {
        if (channel >= 0) ::close(channel);
        if (errors >= 0) ::close(errors);
        if (pid > 0) {
            ::kill(pid, SIGKILL);
            while (::waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
            }
        }
    }

    // What a frame carries, or why none came.
    struct Frame {
        Tag tag = kDone;
        std::string payload;
    };

    // Stops the worker and returns the line that says why it ended, from its exit.
    std::string stop(std::string why, std::string_view stderrText) {
        ::kill(pid, SIGKILL);
        int status = 0;
        while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
        pid = -1;
        if (why.empty()) {
            const int signal = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
            // A sanitizer build reports the overflow on standard error and exits instead.
            if (signal == SIGSEGV || signal == SIGBUS || signal == SIGSTKFLT ||
                stderrText.find("stack-overflow") != std::string_view::npos)
                why = "jq: error: the filter ran out of stack (recursion, or values nested too deeply)";
            else if (stderrText.find("cannot allocate memory") != std::string_view::npos)
                why = "jq: error: the filter ran out of memory";
            else if (signal != 0)
                why = "jq: error: the jq library stopped on signal " + std::to_string(signal) + " while running the filter";
            else
                why = "jq: error: the jq library ended while running the filter";
        }
        failure = why;
        return why;
    }

    // Adds what waits in the worker's standard error to `text`, without waiting for more.
    void drainErrors(std::string& text) {
        char chunk[65536];
        while (errors >= 0) {
            pollfd fd{errors, POLLIN, 0};
            if (::poll(&fd, 1, 0) <= 0) return;
            const ssize_t n = ::read(errors, chunk, sizeof chunk);
            if (n <= 0) return;
            if (text.size() < (std::size_t{1} << 20)) text.append(chunk, static_cast<std::size_t>(n));
        }
    }

    // Reads frames until the one that ends the compilation or the run, collecting the results;
    // watches the time and the worker's memory (`memoryBudget` beyond what it held at the start).
    Result<std::vector<std::string>> collect(std::size_t memoryBudget, bool compiling) {
        const auto deadline = std::chrono::steady_clock::now() + limits.time;
        const std::size_t memoryBase = residentBytes(pid);
        std::string buffer, stderrText;
        std::vector<std::string> results;
        std::size_t resultBytes = 0;
        bool channelOpen = true;
        while (true) {
            // Whole frames first.
            while (buffer.size() >= 1 + sizeof(std::uint64_t)) {
                std::uint64_t size = 0;
                std::memcpy(&size, buffer.data() + 1, sizeof size);
                if (buffer.size() < 1 + sizeof size + size) break;
                const Tag tag = static_cast<Tag>(buffer[0]);
                std::string payload = buffer.substr(1 + sizeof size, size);
                buffer.erase(0, 1 + sizeof size + size);
                if (tag == kResult) {
                    resultBytes += payload.size();
                    results.push_back(std::move(payload));
                    continue;
                }
                // What the filter wrote on standard error before this frame is in the pipe by now.
                drainErrors(stderrText);
                if (!stderrText.empty() && tag != kNotCompiled)
                    (void)!::write(STDERR_FILENO, stderrText.data(), stderrText.size());
                if (tag == kCompiled || tag == kDone) return results;
                if (tag == kNotCompiled) {
                    stop(payload, {});
                    return fail(payload, ErrorKind::usage);
                }
                if (tag == kFailed) return fail(payload);
                return fail(stop("jq: error: the jq worker sent what zem does not understand", {}));
            }
            if (!channelOpen) {
                // The worker has exited: all it wrote on standard error is in the pipe.
                drainErrors(stderrText);
                return fail(stop({}, stderrText));
            }
            if (resultBytes > memoryBudget)
                return fail(stop("jq: error: the filter's results take more than " +
                                     std::to_string(memoryBudget >> 20) + " MiB and it was stopped",
                                 {}));
            const auto left =
                std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
            if (left.count() <= 0)
                return fail(stop("jq: error: the filter ran longer than " + durationText(limits.time) +
                                     (compiling ? " to compile" : "") + " and was stopped",
                                 {}),
                            compiling ? ErrorKind::usage : ErrorKind::generic);
            const std::size_t resident = residentBytes(pid);
            if (resident > memoryBase && resident - memoryBase > memoryBudget)
                return fail(stop("jq: error: the filter needed more than " + std::to_string(memoryBudget >> 20) +
                                     " MiB of memory and was stopped",
                                 {}));
            pollfd fds[2] = {{channel, POLLIN, 0}, {errors, POLLIN, 0}};
            const int ready = ::poll(fds, errors >= 0 ? 2 : 1, static_cast<int>(std::min<long>(left.count(), kWatchMilliseconds)));
            if (ready < 0 && errno != EINTR) return fail(stop("jq: error: waiting for the filter failed", {}));
            char chunk[65536];
            if (errors >= 0 && (fds[1].revents & (POLLIN | POLLHUP)) != 0) {
                const ssize_t n = ::read(errors, chunk, sizeof chunk);
                if (n > 0 && stderrText.size() < (std::size_t{1} << 20)) stderrText.append(chunk, static_cast<std::size_t>(n));
                if (n == 0) {
                    ::close(errors);
                    errors = -1;
                }
            }
            if ((fds[0].revents & (POLLIN | POLLHUP | POLLERR)) != 0) {
                const ssize_t n = ::read(channel, chunk, sizeof chunk);
                if (n > 0) buffer.append(chunk, static_cast<std::size_t>(n));
                else if (n == 0 || errno != EINTR) channelOpen = false;
            }
        }
    }
};

JqFilter::JqFilter(std::unique_ptr<State> state) : m_state(std::move(state)) {}
JqFilter::JqFilter(JqFilter&&) noexcept = default;
JqFilter& JqFilter::operator=(JqFilter&&) noexcept = default;
JqFilter::~JqFilter() = default;

Result<JqFilter> JqFilter::compile(std::string_view filter, JqLimits limits) {
    if (importsModules(filter))
        return fail("Invalid --jq filter: it imports a module (import and include are not supported)", ErrorKind::usage);
    // Loaded here, so a missing library is told as before; the worker inherits it.
    if (const auto lib = library(); !lib) return std::unexpected(lib.error());
    auto state = std::make_unique<State>();
    state->limits = limits;
    int channel[2], errors[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, channel) != 0)
        return fail(std::string("--jq: the filter could not be started: ") + std::strerror(errno));
    if (::pipe2(errors, O_CLOEXEC) != 0) {
        const int error = errno;
        ::close(channel[0]);
        ::close(channel[1]);
        return fail(std::string("--jq: the filter could not be started: ") + std::strerror(error));
    }
    const pid_t parent = ::getpid();
    const pid_t pid = ::fork();
    if (pid < 0) {
        const int error = errno;
        for (int fd : {channel[0], channel[1], errors[0], errors[1]}) ::close(fd);
        return fail(std::string("--jq: the filter could not be started: ") + std::strerror(error));
    }
    if (pid == 0) {
        // The worker ends with zem, keeps zem's interrupt handlers (which undo zem's work) out,
        // leaves no core file, and never writes on zem's standard output.
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        if (::getppid() != parent) ::_exit(0);
        for (int sig : {SIGINT, SIGTERM, SIGHUP, SIGPIPE, SIGQUIT}) ::signal(sig, SIG_DFL);
        sigset_t none;
        sigemptyset(&none);
        ::sigprocmask(SIG_SETMASK, &none, nullptr);
        const rlimit noCore{0, 0};
        ::setrlimit(RLIMIT_CORE, &noCore);
        const int devNull = ::open("/dev/null", O_RDWR);
        ::dup2(devNull, STDIN_FILENO);
        ::dup2(devNull, STDOUT_FILENO);
        ::dup2(errors[1], STDERR_FILENO);
        ::close(channel[0]);
        ::close(errors[0]);
        serve(channel[1], filter);
    }
    ::close(channel[1]);
    ::close(errors[1]);
    state->pid = pid;
    state->channel = channel[0];
    state->errors = errors[0];
    auto compiled = state->collect(kMemoryFloor, true);
    if (!compiled) return std::unexpected(compiled.error());
    return JqFilter(std::move(state));
}

Result<std::vector<std::string>> JqFilter::run(std::string_view input, JqLayout layout, JqRaw raw) const {
    State& state = *m_state;
    if (!state.failure.empty()) return fail(state.failure);
    std::string head(1, kInput);
    head += layout == JqLayout::indented ? 'i' : 'c';
    head += raw == JqRaw::yes ? 'r' : 'n';
    const std::uint64_t size = input.size();
    head.append(reinterpret_cast<const char*>(&size), sizeof size);
    if (!writeAll(state.channel, head) || !writeAll(state.channel, input)) {
        // The worker is gone: what ended it says more than the broken channel.
        return state.collect(kMemoryFloor, false);
    }
    return state.collect(std::max(kMemoryFloor, kMemoryPerInputByte * input.size()), false);
}

}  // namespace zem::json
