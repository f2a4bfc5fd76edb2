// File transfers crossed with what can go wrong on the way: downloads that break off or are
// refused must leave neither a new file nor a changed one, and uploads must arrive byte for
// byte, as a server that reads the multipart form itself sees them.

#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>
#include <string>
#include <thread>
#include <variant>
#include <vector>

#include <gtest/gtest.h>

#include "../gzip_kit.hpp"
#include "cases.hpp"
#include "fault_server.hpp"
#include "invariants.hpp"

namespace zem::e2e {
namespace {
namespace fs = std::filesystem;

const std::string kToken = "tok-Zr81-transfer-secret";

mode_t modeOf(const fs::path& path) {
    struct stat info {};
    EXPECT_EQ(::lstat(path.c_str(), &info), 0) << path;
    return info.st_mode & 07777;
}

// Every entry in the working folder but the configuration, with its bytes and mode.
struct Entry {
    std::string bytes;
    mode_t mode = 0;
    friend bool operator==(const Entry&, const Entry&) = default;
};
std::map<std::string, Entry> folderState(const fs::path& folder) {
    std::map<std::string, Entry> state;
    for (const auto& entry : fs::directory_iterator(folder)) {
        const std::string name = entry.path().filename().string();
        if (name == ".zem.yaml") continue;
        Entry e;
        e.mode = modeOf(entry.path());
        if (entry.is_regular_file()) {
            std::ifstream in(entry.path(), std::ios::binary);
            e.bytes.assign(std::istreambuf_iterator<char>(in), {});
        }
        state[name] = e;
    }
    return state;
}

void configure(const Sandbox& box, const std::string& url) {
    box.writeFile(".zem.yaml", "host: " + url + "\ntoken: " + kToken + "\n");
}

// Every byte value, twice, after the type's own first bytes.
std::string withEveryByte(std::string head) {
    for (int round = 0; round < 2; ++round)
        for (int b = 0; b < 256; ++b) head += static_cast<char>(b);
    return head;
}

const std::string kPdf = withEveryByte("%PDF-1.7\n%\xe2\xe3\xcf\xd3\n");
const std::string kJpeg = withEveryByte(std::string("\xff\xd8\xff\xe0\0\x10JFIF\0\x01\x01\0\0\x01\0\x01\0\0", 20));
// The export's text: letters beyond ASCII, CR LF and lone LF, tabs, quotes, a NUL.
// Returns the bytes of a literal, NULs included.
template <std::size_t N>
std::string bytesOf(const char (&literal)[N]) {
    return std::string(literal, N - 1);
}

const std::string kCsvText = bytesOf("id;name;note\r\n1;\xc3\xa4rger;\"a\tb\"\n2;\\x;\0;end\r\n");
const std::string kCsvReply =
    R"({"progressId":42,"updatedAt":"2024-03-01T10:00:00Z","csv":"id;name;note\r\n1;\u00e4rger;\"a\tb\"\n2;\\x;\u0000;end\r\n"})";

// One download command: how it is called, where it reads from, what it writes.
struct Download {
    std::string name;
    std::vector<std::string> args;  // without --filepath: writes `defaultTarget`
    std::string path;               // the request's path
    std::string reply;              // what a sound server sends
    std::string contentType;
    std::string defaultTarget;
    std::string chosenTarget;  // given as --filepath; keeps its name for this content
    std::string written;       // the bytes the file must hold afterwards
    std::string errorPrefix;   // before the transport or status text
};

const std::vector<Download>& downloads() {
    static const std::vector<Download> kDownloads = {
        {"report-pdf",
         {"report-pdf", "download", "5"},
         "/api/report-pdf/5/file",
         kPdf,
         "application/pdf",
         "report_5.pdf",
         "kept.pdf",
         kPdf,
         ""},
        {"image-feedback",
         {"image-feedback", "download", "8"},
         "/api/image-feedback/8/file",
         kJpeg,
         "image/jpeg",
         "",
         "shot.jpg",
         kJpeg,
         ""},
        {"download-csv",
         {"progress", "download-csv", "42"},
         "/api/progress/42/csv",
         kCsvReply,
         "application/json",
         "report_42.csv",
         "export.csv",
         kCsvText,
         "Error running GET api/progress/42/csv: "},
    };
    return kDownloads;
}

// What stands at the chosen target before the run: a larger file with a mode of its own.
const std::string kOldBytes = std::string(3000, 'o') + "old content\n";
constexpr mode_t kOldMode = 0640;

std::vector<std::string> argsFor(const Download& d, bool existing) {
    auto args = d.args;
    if (existing) args.push_back("--filepath=" + d.chosenTarget);
    return args;
}

std::map<std::string, Entry> before(const Download& d, bool existing) {
    if (!existing) return {};
    return {{d.chosenTarget, Entry{kOldBytes, kOldMode}}};
}

void plant(const Sandbox& box, const Download& d, bool existing) {
    if (!existing) return;
    box.writeFile(d.chosenTarget, kOldBytes);
    ASSERT_EQ(::chmod((box.cwd() / d.chosenTarget).c_str(), kOldMode), 0);
}

// Broken connections: the reply breaks off before its end, the connection is reset in the
// middle of the body or before anything arrives, the head stops half way.
TEST(TransferMatrix, BrokenDownloadLeavesNoFileAndChangesNone) {
    const Fault faults[] = {Fault::shortBody, Fault::resetMidBody, Fault::acceptClose, Fault::closeMidHeaders,
                            Fault::badChunkSize};
    int cells = 0, partial = 0;
    for (Fault fault : faults) {
        for (const auto& d : downloads()) {
            for (bool existing : {false, true}) {
                SCOPED_TRACE(faultName(fault) + ", " + d.name + (existing ? ", over an existing file" : ""));
                ++cells;
                FaultServer server(fault, d.reply, d.contentType);
                Sandbox box;
                configure(box, server.url());
                plant(box, d, existing);
                auto run = box.run(argsFor(d, existing));
                expectRunInvariants(run, kToken);
                EXPECT_EQ(run.status, 1);
                EXPECT_EQ(run.out, "");
                const std::string prefix = d.errorPrefix + "Get \"" + server.url() + d.path + "\": ";
                EXPECT_TRUE(run.err.starts_with(prefix)) << run.err;
                EXPECT_GT(run.err.size(), prefix.size() + 1) << run.err;
                EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
                const auto after = folderState(box.cwd());
                if (after != before(d, existing)) ++partial;
                EXPECT_TRUE(after == before(d, existing)) << after.size() << " entries afterwards";
            }
        }
    }
    ::testing::Test::RecordProperty("cells", cells);
    ::testing::Test::RecordProperty("partialFiles", partial);
    EXPECT_EQ(partial, 0);
}

// The status texts each refusal carries, for a reply body "refused <status>".
std::string statusText(int status) {
    const std::string body = "refused " + std::to_string(status);
    switch (status) {
        case 401: return "Not authenticated. Maybe token expired or got revoked?";
        case 403: return "No permissions for this request. Original error: " + body;
        case 404: return "Requested resource not found. Original error: " + body;
        default: return "The server returned the following error: " + body;
    }
}

// Refusals, and an export whose reply cannot be read: nothing is written.
TEST(TransferMatrix, RefusedDownloadLeavesNoFileAndChangesNone) {
    const int statuses[] = {202, 301, 400, 401, 403, 404, 410, 500, 502, 503};
    int cells = 0, partial = 0;
    auto check = [&](const Download& d, bool existing, const Stub& stub, const std::string& wantErr) {
        ++cells;
        StubServer server;
        server.add(stub);
        Sandbox box;
        configure(box, server.url());
        plant(box, d, existing);
        auto run = box.run(argsFor(d, existing));
        expectRunInvariants(run, kToken);
        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(run.out, "");
        EXPECT_TRUE(matches(fill(wantErr, server.url()), run.err)) << run.err;
        EXPECT_EQ(server.requestLines(), std::vector<std::string>{"GET " + d.path});
        const auto after = folderState(box.cwd());
        if (after != before(d, existing)) ++partial;
        EXPECT_TRUE(after == before(d, existing)) << after.size() << " entries afterwards";
    };
    for (int status : statuses) {
        for (const auto& d : downloads()) {
            for (bool existing : {false, true}) {
                SCOPED_TRACE(std::to_string(status) + ", " + d.name + (existing ? ", over an existing file" : ""));
                // A redirect without a target is not followed; it counts as a refusal like any other.
                Stub stub{
                    .method = "GET", .path = d.path, .status = status, .body = "refused " + std::to_string(status)};
                check(d, existing, stub, d.errorPrefix + statusText(status) + "\nRequest url: {url}" + d.path + "\n");
            }
        }
    }
    const Download& csv = downloads()[2];
    const std::pair<std::string, std::string> unreadable[] = {
        {"not JSON", "id;name\r\n1;x"},
        {"cut off", R"({"progressId":42,"csv":"id;na)"},
        {"csv not a text", R"({"progressId":42,"csv":[1,2]})"},
    };
    for (const auto& [what, body] : unreadable) {
        for (bool existing : {false, true}) {
            SCOPED_TRACE("export reply " + what + (existing ? ", over an existing file" : ""));
            check(csv, existing, Stub{.method = "GET", .path = csv.path, .body = body},
                  "Error parsing response from server: <*>\nOriginal response: " + body + "\n");
        }
    }
    ::testing::Test::RecordProperty("cells", cells);
    ::testing::Test::RecordProperty("partialFiles", partial);
    EXPECT_EQ(partial, 0);
}

// A sound reply is written byte for byte: into a new file with the mode the mask leaves of
// 0666, or over an existing file, which is emptied first and keeps its mode.
TEST(TransferMatrix, SoundDownloadWritesTheExactBytes) {
    UmaskScope mask(022);
    int cells = 0, partial = 0;
    for (const auto& d : downloads()) {
        for (bool existing : {false, true}) {
            SCOPED_TRACE(d.name + (existing ? ", over an existing file" : ""));
            ++cells;
            StubServer server;
            server.add(
                Stub{.method = "GET", .path = d.path, .body = d.reply, .headers = {{"Content-Type", d.contentType}}});
            Sandbox box;
            configure(box, server.url());
            plant(box, d, existing);
            auto run = box.run(argsFor(d, existing));
            expectRunInvariants(run, kToken);
            EXPECT_EQ(run.status, 0) << run.err;
            EXPECT_EQ(run.out, "");
            EXPECT_EQ(run.err, "");
            auto after = folderState(box.cwd());
            ASSERT_EQ(after.size(), 1u);
            std::string target = existing ? d.chosenTarget : d.defaultTarget;
            if (target.empty()) {
                // The feedback's default name takes an extension of the JPEG type; which one comes
                // first depends on the system's media-type table.
                target = after.begin()->first;
                EXPECT_TRUE(target == "image_8.jfif" || target == "image_8.jpe" || target == "image_8.jpeg" ||
                            target == "image_8.jpg")
                    << target;
            }
            ASSERT_TRUE(after.contains(target)) << after.begin()->first;
            const Entry& file = after.at(target);
            if (file.bytes != d.written) ++partial;
            EXPECT_TRUE(file.bytes == d.written)
                << file.bytes.size() << " bytes written, " << d.written.size() << " expected";
            EXPECT_EQ(file.mode, existing ? kOldMode : 0644u);
        }
    }
    ::testing::Test::RecordProperty("cells", cells);
    ::testing::Test::RecordProperty("partialFiles", partial);
    EXPECT_EQ(partial, 0);
}

// Caps the size of files the binary may write (it inherits the limit), and lets a write past
// it fail with an error instead of ending the process by a signal.
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes) {
        ::getrlimit(RLIMIT_FSIZE, &m_saved);
        m_savedSignal = ::signal(SIGXFSZ, SIG_IGN);
        rlimit capped = m_saved;
        capped.rlim_cur = bytes;
        ::setrlimit(RLIMIT_FSIZE, &capped);
    }
    ~FileSizeLimit() {
        ::setrlimit(RLIMIT_FSIZE, &m_saved);
        ::signal(SIGXFSZ, m_savedSignal);
    }
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

private:
    rlimit m_saved{};
    sighandler_t m_savedSignal = SIG_DFL;
};

// A reply that arrives whole but cannot be written to the end (the disk is full, a quota
// strikes) leaves no partly written file behind, and an existing file as it was.
TEST(TransferMatrix, DownloadThatCannotBeWrittenLeavesNoPartialFile) {
    int cells = 0, partial = 0;
    for (const auto& d : downloads()) {
        for (bool existing : {false, true}) {
            SCOPED_TRACE(d.name + (existing ? ", over an existing file" : ""));
            ++cells;
            StubServer server;
            server.add(
                Stub{.method = "GET", .path = d.path, .body = d.reply, .headers = {{"Content-Type", d.contentType}}});
            Sandbox box;
            configure(box, server.url());
            plant(box, d, existing);
            RunResult run;
            {
                FileSizeLimit limit(20);  // below every reply's size
                run = box.run(argsFor(d, existing));
            }
            expectRunInvariants(run, kToken);
            EXPECT_EQ(run.status, 1);
            EXPECT_EQ(run.out, "");
            const std::string prefix = d.name == "download-csv" ? "Error writing file: write " : "write ";
            EXPECT_TRUE(matches(prefix + "<*>: file too large\n", run.err)) << run.err;
            const auto after = folderState(box.cwd());
            if (after != before(d, existing)) ++partial;
            EXPECT_TRUE(after == before(d, existing)) << after.size() << " entries afterwards";
        }
    }
    ::testing::Test::RecordProperty("cells", cells);
    ::testing::Test::RecordProperty("partialFiles", partial);
    EXPECT_EQ(partial, 0);
}

// A disk that fills up after 20 bytes of the reply (LD_PRELOAD): the write fails part way,
// and the existing file stays as it was, byte for byte, with no other file left beside it.
TEST(TransferMatrix, FullDiskLeavesTheOldFileWhole) {
    int cells = 0, partial = 0;
    for (const auto& d : downloads()) {
        for (bool existing : {false, true}) {
            SCOPED_TRACE(d.name + (existing ? ", over an existing file" : ""));
            ++cells;
            StubServer server;
            server.add(
                Stub{.method = "GET", .path = d.path, .body = d.reply, .headers = {{"Content-Type", d.contentType}}});
            Sandbox box;
            configure(box, server.url());
            plant(box, d, existing);
            RunOptions options;
            options.env = {{"LD_PRELOAD", ZEM_FULL_DISK_SHIM},
                           {"ZEM_TEST_DISK_BYTES", "20"},
                           {"ASAN_OPTIONS", "verify_asan_link_order=0"}};
            auto run = box.run(argsFor(d, existing), options);
            expectRunInvariants(run, kToken);
            EXPECT_EQ(run.status, 1);
            EXPECT_EQ(run.out, "");
            const std::string prefix = d.name == "download-csv" ? "Error writing file: write " : "write ";
            EXPECT_TRUE(matches(prefix + "<*>: no space left on device\n", run.err)) << run.err;
            const auto after = folderState(box.cwd());
            if (after != before(d, existing)) ++partial;
            EXPECT_TRUE(after == before(d, existing)) << after.size() << " entries afterwards";
        }
    }
    ::testing::Test::RecordProperty("cells", cells);
    ::testing::Test::RecordProperty("partialFiles", partial);
    EXPECT_EQ(partial, 0);
}

// The size of the file the download is writing, once one shows beside the target.
std::optional<std::uintmax_t> partSize(const fs::path& folder) {
    for (const auto& entry : fs::directory_iterator(folder)) {
        const std::string name = entry.path().filename().string();
        if (name.starts_with(".zem-") && name.ends_with(".part")) {
            std::error_code error;
            const auto size = fs::file_size(entry.path(), error);
            if (!error) return size;
        }
    }
    return std::nullopt;
}

// Ctrl-C, a kill or a closed terminal while a download is being written: the server holds the
// body half way, the signal comes once that half stands on disk. The run ends by the signal;
// the half-written file is gone and an existing target is untouched.
TEST(TransferMatrix, SignalMidDownloadLeavesTheOldFileWhole) {
    const std::string body = "%PDF-1.7\n" + std::string(4u << 20, 'p');
    const Download& pdf = downloads()[0];
    int cells = 0, partial = 0;
    for (int signal : {SIGINT, SIGTERM, SIGHUP}) {
        for (bool existing : {false, true}) {
            SCOPED_TRACE(std::string(strsignal(signal)) + (existing ? ", over an existing file" : ""));
            ++cells;
            FaultServer server(Fault::holdMidBody, body, "application/pdf");
            Sandbox box;
            configure(box, server.url());
            plant(box, pdf, existing);
            std::atomic<bool> sent{false};
            auto run = box.run(argsFor(pdf, existing), {.deadline = std::chrono::seconds(20),
                                                        .whileRunning = [&](pid_t pid) {
                                              const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(15);
                                              while (std::chrono::steady_clock::now() < until) {
                                                  auto size = partSize(box.cwd());
                                                  if (size && *size >= body.size() / 2) {
                                                      sent = ::kill(pid, signal) == 0;
                                                      return;
                                                  }
                                                  std::this_thread::sleep_for(std::chrono::milliseconds(10));
                                              }
                                          }});
            EXPECT_TRUE(sent) << "the half-written file never showed";
            EXPECT_FALSE(run.timedOut);
            EXPECT_EQ(run.status, 128 + signal) << run.err;
            EXPECT_EQ(run.out, "");
            const auto after = folderState(box.cwd());
            if (after != before(pdf, existing)) ++partial;
            EXPECT_TRUE(after == before(pdf, existing)) << after.size() << " entries afterwards";
        }
    }
    ::testing::Test::RecordProperty("cells", cells);
    ::testing::Test::RecordProperty("partialFiles", partial);
    EXPECT_EQ(partial, 0);
}

// A symbolic link planted at the target by another user does not redirect the write.
TEST(TransferMatrix, DownloadRefusesAForeignLinkAtTheTarget) {
    if (::geteuid() != 0) GTEST_SKIP() << "giving a link to another user needs root";
    const Download& pdf = downloads()[0];
    StubServer server;
    server.add(Stub{.method = "GET", .path = pdf.path, .body = pdf.reply, .headers = {{"Content-Type", pdf.contentType}}});
    Sandbox box;
    configure(box, server.url());
    box.writeFile("victim.pdf", kOldBytes);
    fs::create_symlink("victim.pdf", box.cwd() / pdf.chosenTarget);
    ASSERT_EQ(::lchown((box.cwd() / pdf.chosenTarget).c_str(), 65534, 65534), 0);
    const auto planted = folderState(box.cwd());
    auto run = box.run(argsFor(pdf, true));
    expectRunInvariants(run, kToken);
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, "open " + pdf.chosenTarget + ": refusing to follow a symbolic link owned by another user\n");
    EXPECT_TRUE(folderState(box.cwd()) == planted);
    EXPECT_TRUE(fs::is_symlink(box.cwd() / pdf.chosenTarget));
}

// A compressed reply that inflates past 256 MiB ends in one line, quickly, instead of
// taking gigabytes of memory.
TEST(TransferMatrix, ReplyInflatingPastTheBoundEndsInOneLine) {
    const std::string unit = "{\"id\":1,\"name\":\"" + std::string((1u << 20) - 20, 'g') + "\"},";
    FaultServer server(Fault::gzipBody, zem::gz::gzipRepeated(R"({"pageIndex":0,"pageSize":100,"items":[)", unit, 300, "]}"));
    Sandbox box;
    configure(box, server.url());
    auto run = box.run({"group", "ls"});
    expectRunInvariants(run, kToken);
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, fill("Error running GET api/groups: Get \"{url}/api/groups?pageIndex=0&pageSize=100\": the "
                            "response inflates to more than 256 MiB\n",
                            server.url()));
}

// ---- Uploads ---------------------------------------------------------------------------------

// One part of a multipart/form-data body, as a server reads it.
struct FormPart {
    std::vector<std::pair<std::string, std::string>> headers;
    std::string dispositionType;
    std::map<std::string, std::string> params;     // values unquoted, quoted pairs resolved
    std::map<std::string, std::string> rawParams;  // values exactly as they stood
    std::string content;
};

struct Form {
    std::string boundary;
    std::vector<FormPart> parts;
    std::string epilogue;
};

bool sameText(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
}

// Reads the parameters after the first ";" of a header value: token or quoted-string values,
// a quoted pair standing for its second character.
std::optional<std::string> readParams(std::string_view text, std::map<std::string, std::string>& params,
                                      std::map<std::string, std::string>& raw) {
    std::size_t i = 0;
    auto skipBlanks = [&] {
        while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
    };
    while (i < text.size()) {
        skipBlanks();
        if (i >= text.size() || text[i] != ';') return "expected ';' at " + std::to_string(i);
        ++i;
        skipBlanks();
        const std::size_t eq = text.find('=', i);
        if (eq == std::string_view::npos) return std::string("parameter without '='");
        std::string name(text.substr(i, eq - i));
        for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        i = eq + 1;
        std::string value;
        const std::size_t start = i;
        if (i < text.size() && text[i] == '"') {
            ++i;
            bool closed = false;
            while (i < text.size()) {
                char c = text[i++];
                if (c == '"') {
                    closed = true;
                    break;
                }
                if (c == '\\') {
                    if (i >= text.size()) return std::string("quoted pair at the end");
                    c = text[i++];
                }
                if (c == '\r' || c == '\n') return std::string("line break inside a quoted value");
                value += c;
            }
            if (!closed) return std::string("unterminated quoted value");
            raw[name] = std::string(text.substr(start + 1, i - start - 2));
        } else {
            while (i < text.size() && text[i] != ';' && text[i] != ' ') value += text[i++];
            raw[name] = value;
        }
        if (params.contains(name)) return "parameter " + name + " given twice";
        params[name] = value;
    }
    return std::nullopt;
}

// Parses a multipart/form-data body by the rules a server applies, independent of how the
// client builds it. Returns the failure's description on a malformed body.
std::variant<Form, std::string> parseForm(const std::string& contentType, const std::string& body) {
    Form form;
    const std::string type = "multipart/form-data";
    if (!sameText(std::string_view(contentType).substr(0, type.size()), type)) return "not a form: " + contentType;
    std::map<std::string, std::string> typeParams, rawTypeParams;
    if (auto bad = readParams(std::string_view(contentType).substr(type.size()), typeParams, rawTypeParams))
        return "content type: " + *bad;
    if (!typeParams.contains("boundary")) return std::string("no boundary");
    form.boundary = typeParams["boundary"];
    static const std::string kBchars = "0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ'()+_,-./:=? ";
    if (form.boundary.empty() || form.boundary.size() > 70 || form.boundary.back() == ' ' ||
        form.boundary.find_first_not_of(kBchars) != std::string::npos)
        return "boundary not allowed: " + form.boundary;

    const std::string delimiter = "--" + form.boundary;
    // No preamble: the body opens with the first delimiter.
    if (!body.starts_with(delimiter)) return std::string("the body does not open with the delimiter");
    std::size_t at = delimiter.size();
    while (true) {
        if (body.compare(at, 2, "--") == 0) {
            form.epilogue = body.substr(at + 2);
            break;
        }
        if (body.compare(at, 2, "\r\n") != 0) return "no line break after a delimiter at " + std::to_string(at);
        at += 2;
        FormPart part;
        while (true) {
            const std::size_t end = body.find("\r\n", at);
            if (end == std::string::npos) return std::string("part headers without an end");
            if (end == at) {
                at += 2;
                break;
            }
            const std::string line = body.substr(at, end - at);
            const std::size_t colon = line.find(':');
            if (colon == std::string::npos) return "header line without ':' : " + line;
            std::string value = line.substr(colon + 1);
            value.erase(0, value.find_first_not_of(' '));
            part.headers.emplace_back(line.substr(0, colon), value);
            at = end + 2;
        }
        const std::size_t next = body.find("\r\n" + delimiter, at);
        if (next == std::string::npos) return std::string("a part without a closing delimiter");
        part.content = body.substr(at, next - at);
        at = next + 2 + delimiter.size();
        for (const auto& [name, value] : part.headers) {
            if (!sameText(name, "Content-Disposition")) continue;
            const std::size_t semi = value.find(';');
            part.dispositionType = value.substr(0, semi);
            if (semi != std::string::npos)
                if (auto bad = readParams(std::string_view(value).substr(semi), part.params, part.rawParams))
                    return "Content-Disposition: " + *bad;
        }
        form.parts.push_back(std::move(part));
    }
    return form;
}

// One upload command: its arguments before the file, the request it makes, the reply.
struct Upload {
    std::string name;
    std::vector<std::string> args;
    std::string method;
    std::string path;
    std::string reply;
};

const std::vector<Upload>& uploads() {
    static const std::vector<Upload> kUploads = {
        {"gimage create", {"gimage", "create"}, "POST", "/api/global-image", R"({"id":1,"fileName":"x"})"},
        {"lpdf create",
         {"lpdf", "create", "--instruction-id=4"},
         "POST",
         "/api/instruction/4/local-pdf/",
         R"({"id":2})"},
        {"gvideo replace", {"gvideo", "replace", "6"}, "PUT", "/api/global-video/6/original", R"({"id":6})"},
        {"gpart replace-image", {"gpart", "replace-image", "--gpart-id=3"}, "PUT", "/api/global-part/3/image", ""},
    };
    return kUploads;
}

// Content that looks like the form's own framing: delimiters of the writer's shape (sixty
// hexadecimal digits), a closing one, a part header, runs of CR and LF, bytes of every value.
std::string framingLookalike() {
    const std::string fake = "0123456789abcdef0123456789abcdef0123456789abcdef0123456789ab";
    std::string text = "--" + fake + "\r\n";
    text += "Content-Disposition: form-data; name=\"file\"; filename=\"evil\"\r\n\r\n";
    text += "\r\n--" + fake + "--\r\n";
    text += "\r\n\r\n\r\n\r\r\n\n\n\r--\r\n--";
    text += std::string("\0\0\xff\xfe--\r\n", 8);
    text = withEveryByte(text) + "\r\n--";
    return text;
}

struct UploadCell {
    std::string label;
    std::string typedName;  // the --file value, and where the file lies
    std::string rawName;    // the filename parameter as it must stand in the form
    std::string content;
};

struct UploadOutcome {
    bool whole = false;         // the server read one part with the name and bytes sent
    bool folderChanged = true;  // a file appeared, vanished or changed in the working folder
};

// Runs one upload and checks what the server read.
UploadOutcome runUpload(const Upload& u, const UploadCell& cell) {
    SCOPED_TRACE(u.name + ", " + cell.label);
    StubServer server;
    server.add(Stub{.method = u.method, .path = u.path, .body = u.reply});
    Sandbox box;
    configure(box, server.url());
    box.writeFile(cell.typedName, cell.content);
    const auto planted = folderState(box.cwd());
    auto args = u.args;
    args.push_back("--file=" + cell.typedName);
    auto run = box.run(args);
    expectRunInvariants(run, kToken);
    EXPECT_EQ(run.status, 0) << run.err;
    UploadOutcome outcome;
    outcome.folderChanged = folderState(box.cwd()) != planted;
    EXPECT_FALSE(outcome.folderChanged) << "the working folder changed";
    const auto requests = server.requests();
    if (requests.size() != 1) {
        ADD_FAILURE() << requests.size() << " requests";
        return outcome;
    }
    const auto& request = requests[0];
    EXPECT_EQ(request.method, u.method);
    EXPECT_EQ(request.header("Authorization"), "Bearer " + kToken);
    auto parsed = parseForm(request.header("Content-Type"), request.body);
    if (auto* bad = std::get_if<std::string>(&parsed)) {
        ADD_FAILURE() << "the server cannot read the form: " << *bad;
        return outcome;
    }
    const Form& form = std::get<Form>(parsed);
    EXPECT_TRUE(form.epilogue.empty() || form.epilogue == "\r\n") << form.epilogue.size() << " bytes after the end";
    if (form.parts.size() != 1) {
        ADD_FAILURE() << form.parts.size() << " parts";
        return outcome;
    }
    const FormPart& part = form.parts[0];
    EXPECT_EQ(part.dispositionType, "form-data");
    EXPECT_EQ(part.params.size(), 2u);
    EXPECT_EQ(part.params.count("name") ? part.params.at("name") : "", "file");
    const std::string filename = part.params.count("filename") ? part.params.at("filename") : "";
    const std::string rawName = part.rawParams.count("filename") ? part.rawParams.at("filename") : "";
    EXPECT_EQ(filename, cell.typedName);
    EXPECT_EQ(rawName, cell.rawName);
    std::string partType;
    for (const auto& [k, v] : part.headers)
        if (sameText(k, "Content-Type")) partType = v;
    EXPECT_EQ(partType, "application/octet-stream");
    EXPECT_EQ(part.headers.size(), 2u);
    const bool whole = part.content == cell.content;
    EXPECT_TRUE(whole) << part.content.size() << " bytes arrived, " << cell.content.size() << " sent";
    EXPECT_EQ(cell.content.find(form.boundary), std::string::npos);
    outcome.whole = whole && filename == cell.typedName && rawName == cell.rawName;
    return outcome;
}

// Contents at the edges, and names that hold the quoting characters, through every upload
// path: the form carries the file unchanged and the name as typed.
TEST(TransferMatrix, UploadArrivesByteExact) {
    // clang-format off
    const std::vector<UploadCell> contents = {
        {"0 B",              "empty.bin", "empty.bin", ""},
        {"1 B",              "one.bin",   "one.bin",   "\n"},
        {"framing lookalike", "frame.bin", "frame.bin", framingLookalike()},
    };
    // The name as typed, and as the quoted parameter must carry it: a backslash and a double
    // quote each behind a backslash, everything else as it is.
    const std::vector<UploadCell> names = {
        {"double quote",             "we\"ird.bin",          "we\\\"ird.bin",              "q"},
        {"backslash",                "back\\slash.bin",      "back\\\\slash.bin",          "b"},
        {"backslash then quote",     "x\\\"y.bin",           "x\\\\\\\"y.bin",             "bq"},
        {"ends in a backslash",      "trailing\\",           "trailing\\\\",               "t"},
        {"quoted whole",             "\"quoted\"",           "\\\"quoted\\\"",             "w"},
        {"in folders that quote",    "sub\\\"d\"/x \\ y.bin", "sub\\\\\\\"d\\\"/x \\\\ y.bin", "f"},
        {"separators of parameters", "semi;colon=eq.bin",    "semi;colon=eq.bin",          "s"},
        {"letters beyond ASCII",     "gr\xc3\xb6\xc3\x9f" "e.bin", "gr\xc3\xb6\xc3\x9f" "e.bin", "u"},
    };
    // clang-format on
    int cells = 0, broken = 0, partial = 0;
    for (const auto& u : uploads()) {
        std::vector<UploadCell> table = contents;
        table.insert(table.end(), names.begin(), names.end());
        for (const auto& cell : table) {
            ++cells;
            const auto outcome = runUpload(u, cell);
            if (!outcome.whole) ++broken;
            if (outcome.folderChanged) ++partial;
        }
    }
    ::testing::Test::RecordProperty("cells", cells);
    ::testing::Test::RecordProperty("partialFiles", partial);
    ::testing::Test::RecordProperty("brokenForms", broken);
    EXPECT_EQ(broken, 0);
    EXPECT_EQ(partial, 0);
}

// One large file, to show that size changes nothing.
TEST(TransferMatrix, LargeUploadArrivesByteExact) {
    std::string content(50u << 20, '\0');
    std::uint32_t state = 12345;
    for (std::size_t i = 0; i < content.size(); i += 4) {
        state = state * 1664525u + 1013904223u;
        std::memcpy(&content[i], &state, 4);
    }
    // A framing lookalike in the middle.
    const std::string lookalike = framingLookalike();
    std::copy(lookalike.begin(), lookalike.end(), content.begin() + static_cast<std::ptrdiff_t>(content.size() / 2));
    const auto outcome = runUpload(uploads()[0], {"50 MB", "big.bin", "big.bin", content});
    ::testing::Test::RecordProperty("cells", 1);
    ::testing::Test::RecordProperty("partialFiles", outcome.folderChanged ? 1 : 0);
    EXPECT_TRUE(outcome.whole);
    EXPECT_FALSE(outcome.folderChanged);
}

}  // namespace
}  // namespace zem::e2e
