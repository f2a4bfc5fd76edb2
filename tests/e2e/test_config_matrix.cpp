// The configuration file crossed with every format the store knows: the permissions of the
// file that login creates or rewrites, and broken or unreadable files that must be passed over
// without a word.

#include <linux/capability.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "cases.hpp"
#include "invariants.hpp"

namespace zem::e2e {
namespace {
namespace fs = std::filesystem;

const std::string kVersionReply = R"({"build":"b","version":"1.2.3","db":"d"})";
// A port nothing listens on: a file whose host were used would fail on it, not as unconfigured.
const std::string kDeadHost = "http://127.0.0.1:1";

// How the store's formats write one key and a text value.
enum class Syntax { json, toml, yaml, properties, hcl, dotenv, ini };

struct Format {
    const char* extension;
    Syntax syntax;
};

// Every extension the store searches, with the syntax it stands for.
// clang-format off
const Format kFormats[] = {
    {"json",       Syntax::json},       {"toml",   Syntax::toml},   {"yaml",   Syntax::yaml},
    {"yml",        Syntax::yaml},       {"properties", Syntax::properties},
    {"props",      Syntax::properties}, {"prop",   Syntax::properties},
    {"hcl",        Syntax::hcl},        {"tfvars", Syntax::hcl},
    {"dotenv",     Syntax::dotenv},     {"env",    Syntax::dotenv}, {"ini",    Syntax::ini},
};
// clang-format on

// Writes `pairs` (key, text) as a whole document in `syntax`, in the given order.
std::string document(Syntax syntax, const std::vector<std::pair<std::string, std::string>>& pairs) {
    std::string out = syntax == Syntax::json ? "{" : "";
    for (std::size_t i = 0; i < pairs.size(); ++i) {
        const auto& [key, value] = pairs[i];
        switch (syntax) {
            case Syntax::json: out += (i ? ", \"" : "\"") + key + "\": \"" + value + "\""; break;
            case Syntax::toml:
            case Syntax::hcl: out += key + " = \"" + value + "\"\n"; break;
            case Syntax::yaml: out += key + ": " + value + "\n"; break;
            case Syntax::properties:
            case Syntax::ini: out += key + " = " + value + "\n"; break;
            case Syntax::dotenv: {
                std::string upper = key;
                for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
                out += upper + "=" + value + "\n";
                break;
            }
        }
    }
    return syntax == Syntax::json ? out + "}\n" : out;
}

// A value nested `levels` deep in the syntax's own way: brackets where it has lists, a dotted
// key where nesting is written as one ("a.a.a = 1").
std::string deeplyNested(Syntax syntax, int levels) {
    const std::string open(static_cast<std::size_t>(levels), '['), close(static_cast<std::size_t>(levels), ']');
    std::string dotted = "a";
    for (int i = 1; i < levels; ++i) dotted += ".a";
    switch (syntax) {
        case Syntax::json: return "{\"host\": \"" + kDeadHost + "\", \"deep\": " + open + close + "}\n";
        case Syntax::toml:
        case Syntax::hcl: return "host = \"" + kDeadHost + "\"\ndeep = " + open + close + "\n";
        case Syntax::yaml: return "host: " + kDeadHost + "\ndeep: " + open + close + "\n";
        case Syntax::properties:
        case Syntax::ini: return "host = " + kDeadHost + "\n" + dotted + " = 1\n";
        case Syntax::dotenv: return "HOST=" + kDeadHost + "\n" + dotted + "=1\n";
    }
    return {};
}

// The host, then a second value that starts with a quote (where the syntax has quotes) and
// runs on for 10 MB without an end.
std::string tenMegabytes(Syntax syntax) {
    std::string opener;
    switch (syntax) {
        case Syntax::json: opener = "{\"host\": \"" + kDeadHost + "\", \"note\": \""; break;
        case Syntax::toml:
        case Syntax::hcl: opener = "host = \"" + kDeadHost + "\"\nnote = \""; break;
        case Syntax::yaml: opener = "host: " + kDeadHost + "\nnote: \""; break;
        case Syntax::properties:
        case Syntax::ini: opener = "host = " + kDeadHost + "\nnote = "; break;
        case Syntax::dotenv: opener = "HOST=" + kDeadHost + "\nNOTE=\""; break;
    }
    std::string text = opener;
    text.reserve(10u << 20);
    while (text.size() < (10u << 20)) text += "lorem ipsum \\ dolor \" sit = amet: [ { # ";
    text.resize(10u << 20);
    return text;
}

// Bytes of every value, the same on every run.
std::string binaryGarbage() {
    std::string bytes(4096, '\0');
    std::uint32_t state = 0x9e3779b9u;
    for (char& c : bytes) {
        state = state * 1664525u + 1013904223u;
        c = static_cast<char>(state >> 24);
    }
    return bytes;
}

// What lies at the configuration file's place.
enum class Damage { truncated, binaryGarbage, tenMegabytes, deeplyNested, byteOrderMark, directory, unreadable };

const char* damageName(Damage damage) {
    switch (damage) {
        case Damage::truncated: return "truncated";
        case Damage::binaryGarbage: return "binary garbage";
        case Damage::tenMegabytes: return "10 MB";
        case Damage::deeplyNested: return "deeply nested";
        case Damage::byteOrderMark: return "UTF-8 byte order mark";
        case Damage::directory: return "a directory";
        case Damage::unreadable: return "mode 000";
    }
    return "?";
}

// The file's content for one cell. Apart from the unreadable file, which is sound and complete
// so that only its mode keeps it out, no content holds a token: whatever a reader makes of the
// rest, the command cannot be configured by it.
std::string damagedContent(Syntax syntax, Damage damage) {
    switch (damage) {
        case Damage::truncated: {
            // Cut inside the name of the last key, as a write stopped half way would leave it.
            const std::string whole = document(syntax, {{"host", kDeadHost}, {"token", "t0ken-cut"}});
            auto at = whole.find(syntax == Syntax::dotenv ? "TOKEN" : "token");
            return whole.substr(0, at + 3);
        }
        case Damage::binaryGarbage: return binaryGarbage();
        case Damage::tenMegabytes: return tenMegabytes(syntax);
        case Damage::deeplyNested: return deeplyNested(syntax, 100'000);
        case Damage::byteOrderMark: return "\xEF\xBB\xBF" + document(syntax, {{"host", kDeadHost}});
        case Damage::directory: return {};
        case Damage::unreadable: return document(syntax, {{"host", kDeadHost}, {"token", "t0ken-000"}});
    }
    return {};
}

mode_t modeOf(const fs::path& path) {
    struct stat info {};
    EXPECT_EQ(::lstat(path.c_str(), &info), 0) << path;
    return info.st_mode & 07777;
}

// Every entry under `folder` (relative names), so that a stray file shows.
std::vector<std::string> entriesUnder(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::recursive_directory_iterator(folder)) names.push_back(fs::relative(entry.path(), folder));
    std::sort(names.begin(), names.end());
    return names;
}

// Runs `body` on a thread of its own that can no longer pass over file permissions, and whose
// children cannot regain that on exec either: the bounding set is per thread, so the rest of
// the test process keeps its powers. Returns false when the thread could not give them up.
bool withoutPermissionOverride(const std::function<void()>& body) {
    bool dropped = false;
    std::thread worker([&] {
        dropped = ::prctl(PR_CAPBSET_DROP, CAP_DAC_OVERRIDE, 0, 0, 0) == 0 &&
                  ::prctl(PR_CAPBSET_DROP, CAP_DAC_READ_SEARCH, 0, 0, 0) == 0;
        if (dropped) body();
    });
    worker.join();
    return dropped;
}

void addPingReplies(StubServer& server) {
    server.add({"GET", "/api", std::nullopt, 200, "", {}, true});
    server.add({"GET", "/api/version", std::nullopt, 200, kVersionReply, {}, true});
}

std::string pingOutput(const std::string& server) {
    return "{\n  \"server\": \"" + server + "\",\n  \"version\": \"1.2.3\"\n} \n";
}

// A file that the store creates is for its owner alone, whatever the file-creation mask lets
// through.
TEST(ConfigMatrix, LoginCreatesAnOwnerOnlyFileUnderAnyMask) {
    const mode_t masks[] = {000, 022};
    int cells = 0, partial = 0;
    for (mode_t mask : masks) {
        // No file anywhere: ./.zem.yml; `--config` naming a missing file: that file, in every format.
        std::vector<std::string> targets = {".zem.yml"};
        for (const auto& f : kFormats) targets.push_back(std::string("new.") + f.extension);
        for (const auto& target : targets) {
            SCOPED_TRACE("umask " + std::to_string(mask) + ", " + target);
            ++cells;
            StubServer server;
            addPingReplies(server);
            Sandbox box;
            const std::string token = "tok-created-" + std::to_string(cells);
            std::vector<std::string> args = {"login", "--host=" + server.url(), "--token=" + token};
            if (target != ".zem.yml") args.push_back("--config=" + target);
            RunResult run;
            {
                UmaskScope scope(mask);
                run = box.run(args);
            }
            expectRunInvariants(run, token);
            EXPECT_EQ(run.status, 0) << run.err;
            EXPECT_EQ(run.out, pingOutput(server.url()));
            ASSERT_TRUE(fs::exists(box.cwd() / target));
            EXPECT_EQ(modeOf(box.cwd() / target), 0600u);
            if (entriesUnder(box.cwd()) != std::vector<std::string>{target}) ++partial;
            EXPECT_EQ(entriesUnder(box.cwd()), std::vector<std::string>{target});
            EXPECT_TRUE(entriesUnder(box.home()).empty());

            // The next run reads what was written.
            std::vector<std::string> ping = {"ping"};
            if (target != ".zem.yml") ping.push_back("--config=" + target);
            auto next = box.run(ping);
            EXPECT_EQ(next.status, 0) << next.err;
            EXPECT_EQ(next.out, pingOutput(server.url()));
            auto requests = server.requests();
            ASSERT_EQ(requests.size(), 4u);
            EXPECT_EQ(requests[3].header("Authorization"), "Bearer " + token);
        }
    }
    ::testing::Test::RecordProperty("cells", cells);
    ::testing::Test::RecordProperty("partialFiles", partial);
    EXPECT_EQ(partial, 0);
}

// A rewrite keeps the mode the owner gave the file (the mask plays no part in it) and every
// key login does not set.
TEST(ConfigMatrix, LoginRewriteKeepsTheModeAndTheOtherKeys) {
    const mode_t masks[] = {000, 022};
    int cells = 0, partial = 0;
    for (mode_t mask : masks) {
        for (const auto& f : kFormats) {
            const std::string name = std::string(".zem.") + f.extension;
            SCOPED_TRACE("umask " + std::to_string(mask) + ", " + name);
            ++cells;
            StubServer server;
            addPingReplies(server);
            Sandbox box;
            box.writeFile(name, document(f.syntax, {{"extra", "kept-value"}, {"host", "http://old.example"},
                                                    {"token", "old-token"}}));
            ASSERT_EQ(::chmod((box.cwd() / name).c_str(), 0640), 0);
            RunResult run;
            {
                UmaskScope scope(mask);
                run = box.run({"login", "--host=" + server.url(), "--token=new-token"});
            }
            expectRunInvariants(run, "new-token");
            EXPECT_EQ(run.status, 0) << run.err;
            EXPECT_EQ(run.err, "Logged in successfully\n");
            EXPECT_EQ(modeOf(box.cwd() / name), 0640u);
            const std::string text = box.readFile(name);
            EXPECT_NE(text.find("kept-value"), std::string::npos) << text;
            EXPECT_NE(text.find(f.syntax == Syntax::dotenv ? "EXTRA" : "extra"), std::string::npos) << text;
            EXPECT_EQ(text.find("old-token"), std::string::npos) << text;
            if (entriesUnder(box.cwd()) != std::vector<std::string>{name}) ++partial;
            EXPECT_EQ(entriesUnder(box.cwd()), std::vector<std::string>{name});

            auto next = box.run({"ping"});
            EXPECT_EQ(next.status, 0) << next.err;
            auto requests = server.requests();
            ASSERT_EQ(requests.size(), 4u);
            EXPECT_EQ(requests[3].header("Authorization"), "Bearer new-token");
        }
    }
    ::testing::Test::RecordProperty("cells", cells);
    ::testing::Test::RecordProperty("partialFiles", partial);
    EXPECT_EQ(partial, 0);
}

// Every format the search finds, with every kind of damage at its place: the file is passed
// over without a word, the command reports that nothing is configured, and the file is left
// exactly as it was.
TEST(ConfigMatrix, DamagedFileIsIgnoredSilently) {
    const Damage damages[] = {Damage::truncated,    Damage::binaryGarbage, Damage::tenMegabytes,
                              Damage::deeplyNested, Damage::byteOrderMark, Damage::directory,
                              Damage::unreadable};
    const bool root = ::geteuid() == 0;
    int cells = 0, partial = 0, unreadableSkipped = 0;
    for (const auto& f : kFormats) {
        for (Damage damage : damages) {
            const std::string name = std::string(".zem.") + f.extension;
            SCOPED_TRACE(name + ", " + damageName(damage));
            Sandbox box;
            const fs::path path = box.cwd() / name;
            const std::string content = damagedContent(f.syntax, damage);
            if (damage == Damage::directory) {
                fs::create_directory(path);
                box.writeFile(path / "host", kDeadHost);
            } else {
                box.writeFile(name, content);
            }
            if (damage == Damage::unreadable) {
                ASSERT_EQ(::chmod(path.c_str(), 0), 0);
            }
            const auto before = entriesUnder(box.cwd());

            RunResult run;
            if (damage == Damage::unreadable && root) {
                // The superuser reads any file; without that power the mode means what it says.
                if (!withoutPermissionOverride([&] { run = box.run({"ping"}); })) {
                    ++unreadableSkipped;
                    continue;
                }
            } else {
                run = box.run({"ping"});
            }
            ++cells;
            expectRunInvariants(run, "");
            EXPECT_EQ(run.status, 1);
            EXPECT_EQ(run.out, "");
            EXPECT_EQ(run.err, "Error loading config: " + kNotConfigured);

            bool unchanged = entriesUnder(box.cwd()) == before && entriesUnder(box.home()).empty();
            if (damage == Damage::unreadable) {
                EXPECT_EQ(modeOf(path), 0u);
                unchanged = unchanged && modeOf(path) == 0u;
                ::chmod(path.c_str(), 0600);
            }
            if (damage != Damage::directory) unchanged = unchanged && box.readFile(name) == content;
            if (!unchanged) ++partial;
            EXPECT_EQ(entriesUnder(box.cwd()), before);
            EXPECT_TRUE(entriesUnder(box.home()).empty());
            EXPECT_TRUE(damage == Damage::directory || box.readFile(name) == content) << "the file was changed";
        }
    }
    ::testing::Test::RecordProperty("cells", cells);
    ::testing::Test::RecordProperty("partialFiles", partial);
    ::testing::Test::RecordProperty("unreadableSkipped", unreadableSkipped);
    EXPECT_EQ(partial, 0);
    EXPECT_EQ(unreadableSkipped, 0) << "the superuser could not give up reading any file; mode 000 was not tested";
}

}  // namespace
}  // namespace zem::e2e
