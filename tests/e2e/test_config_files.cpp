// The configuration file as the binary meets it: content too deep to use, files it may not
// write, symbolic links, and what a rewrite stores.

#include <sys/stat.h>

#include <filesystem>
#include <gtest/gtest.h>

#include "cases.hpp"

namespace zem::e2e {
namespace {
namespace fs = std::filesystem;

const std::string kVersionReply = R"({"build":"b","version":"1.2.3","db":"d"})";
const std::string kAssistantHost = "http://assistant.acme.tarvello.io:8443";

// "a.a.a" with `levels` names.
std::string dottedKey(int levels) {
    std::string key = "a";
    for (int i = 1; i < levels; ++i) key += ".a";
    return key;
}

mode_t modeOf(const fs::path& path) {
    struct stat info {};
    EXPECT_EQ(::stat(path.c_str(), &info), 0) << path;
    return info.st_mode & 07777;
}

std::size_t entriesIn(const fs::path& folder) {
    return static_cast<std::size_t>(std::distance(fs::directory_iterator(folder), fs::directory_iterator()));
}

void addPingReplies(StubServer& server) {
    server.reply("GET", "/api", 200, "");
    server.reply("GET", "/api/version", 200, kVersionReply);
}

// A key nested deeper than any reader accepts makes the whole file unusable: it is ignored
// like any file that does not parse, so the host and token beside it count as unset (were
// they used, the command would fail on the closed port instead).
TEST(ConfigFiles, KeyTooDeepMakesTheFileUnusableWithoutACrash) {
    const std::string key = dottedKey(15'000);
    std::string labels;
    for (int i = 0; i < 15'000; ++i) labels += " \"a\"";
    const std::pair<const char*, std::string> cases[] = {
        {".zem.properties", "host = http://127.0.0.1:1\ntoken = t\n" + key + " = 1\n"},
        {".zem.ini", "host = http://127.0.0.1:1\ntoken = t\n\n[" + key + "]\nk = 1\n"},
        {".zem.toml", "host = \"http://127.0.0.1:1\"\ntoken = \"t\"\n\n[" + key + "]\nk = 1\n"},
        {".zem.hcl", "host = \"http://127.0.0.1:1\"\ntoken = \"t\"\nblock" + labels + " {\nk = 1\n}\n"},
    };
    for (const auto& [name, content] : cases) {
        SCOPED_TRACE(name);
        Sandbox box;
        box.writeFile(name, content);
        auto r = box.run({"ping"});
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(r.err, "Error loading config: " + kNotConfigured);
    }
}

// As for any file that does not parse, login writes the file in use anew in its format; a
// deep key costs it no time.
TEST(ConfigFiles, LoginRewritesAFileTooDeepToRead) {
    StubServer server;
    addPingReplies(server);
    Sandbox box;
    box.writeFile(".zem.properties", dottedKey(4'000) + " = 1\nhost = http://old.example\n");
    auto r = box.run({"login", "--host=" + server.url(), "--token=abc"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "Logged in successfully\n");
    EXPECT_EQ(box.readFile(".zem.properties"), "host = " + server.url() + "\ninsecure = false\ntoken = abc\n");
    server.verify();
}

// Permission bits that forbid writing stop login after the connection test, also for the
// superuser, and also when the file is reached through a symbolic link; the file stays as
// it was, with its mode.
TEST(ConfigFiles, LoginRefusesAFileItsModeKeepsFromBeingWritten) {
    struct Case {
        const char* name;
        mode_t mode;
        bool throughLink;
    };
    const Case cases[] = {
        {"read-only for all", 0444, false},
        {"readable by the owner only", 0400, false},
        {"read-only target of a link", 0444, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        StubServer server;
        addPingReplies(server);
        Sandbox box;
        const fs::path link = fs::canonical(box.cwd()) / ".zem.yaml";
        const fs::path file = c.throughLink ? box.home() / "zem.yaml" : link;
        box.writeFile(file, "host: http://old.example\ntoken: old\n");
        ASSERT_EQ(::chmod(file.c_str(), c.mode), 0);
        if (c.throughLink) fs::create_symlink(file, link);

        auto r = box.run({"login", "--host=" + server.url(), "--token=new"});
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(r.err, "can not write to config: open " + link.string() + ": Permission denied\n");
        EXPECT_EQ(server.requestLines(), (std::vector<std::string>{"GET /api", "GET /api/version"}));
        EXPECT_EQ(box.readFile(file), "host: http://old.example\ntoken: old\n");
        EXPECT_EQ(modeOf(file), c.mode);
        EXPECT_EQ(fs::is_symlink(link), c.throughLink);
        EXPECT_EQ(entriesIn(box.cwd()), 1u);
        EXPECT_EQ(entriesIn(box.home()), c.throughLink ? 1u : 0u);
        server.verify();
    }
}

TEST(ConfigFiles, LoginWritesThroughASymbolicLinkToItsTarget) {
    StubServer server;
    addPingReplies(server);
    Sandbox box;
    const fs::path target = box.home() / "dotfiles" / "zem.json";
    box.writeFile(target, R"({"host": "http://old.example", "token": "old"})");
    ASSERT_EQ(::chmod(target.c_str(), 0640), 0);
    fs::create_symlink("../home/dotfiles/zem.json", box.cwd() / ".zem.json");
    ASSERT_EQ(fs::canonical(box.cwd() / ".zem.json"), fs::canonical(target));

    auto r = box.run({"login", "--host=" + server.url(), "--token=new"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "Logged in successfully\n");
    EXPECT_TRUE(fs::is_symlink(box.cwd() / ".zem.json"));
    EXPECT_EQ(fs::read_symlink(box.cwd() / ".zem.json"), "../home/dotfiles/zem.json");
    EXPECT_EQ(box.readFile(target),
              "{\n  \"host\": \"" + server.url() + "\",\n  \"insecure\": false,\n  \"token\": \"new\"\n}\n");
    EXPECT_EQ(modeOf(target), 0640u);
    EXPECT_EQ(entriesIn(target.parent_path()), 1u);
    server.verify();
}

// A symbolic link that leads to no file (planted where login creates its file, or named with
// --config) is refused with one line: nothing is written through it, and the link stays.
TEST(ConfigFiles, LoginNeverCreatesAFileThroughALink) {
    struct Case {
        const char* name;
        std::string link;  // in the working folder
        std::vector<std::string> extraArgs;
        std::string err;  // "{cwd}" is the working folder
    };
    const Case cases[] = {
        {"planted where the new file goes", ".zem.yml", {},
         "creating new config file\ncan not write to config: ./.zem.yml is a symbolic link to no file: a new config "
         "file is not created through a link\n"},
        {"named with --config", "mine.yaml", {"--config=mine.yaml"},
         "can not write to config: {cwd}/mine.yaml is a symbolic link to no file: a new config file is not created "
         "through a link\n"},
    };
    for (const auto& c : cases) {
        for (const bool detailed : {false, true}) {
            SCOPED_TRACE(std::string(c.name) + (detailed ? ", detailed" : ", plain"));
            StubServer server;
            addPingReplies(server);
            Sandbox box;
            const fs::path elsewhere = box.home() / "other-user";
            fs::create_directory(elsewhere);
            fs::create_symlink(elsewhere / "planted.yml", box.cwd() / c.link);
            std::vector<std::string> args = {"login", "--host=" + server.url(), "--token=new"};
            args.insert(args.end(), c.extraArgs.begin(), c.extraArgs.end());
            if (detailed) args.push_back("--exit-codes=detailed");

            auto r = box.run(args);
            EXPECT_EQ(r.status, detailed ? 9 : 1);
            EXPECT_EQ(r.out, "");
            std::string err = c.err;
            if (auto at = err.find("{cwd}"); at != std::string::npos) err.replace(at, 5, fs::canonical(box.cwd()).string());
            EXPECT_EQ(r.err, err);
            EXPECT_EQ(server.requestLines(), (std::vector<std::string>{"GET /api", "GET /api/version"}));
            EXPECT_TRUE(fs::is_symlink(box.cwd() / c.link));
            EXPECT_EQ(entriesIn(elsewhere), 0u);
            EXPECT_EQ(entriesIn(box.cwd()), 1u);
            server.verify();
        }
    }
}

// The redirect rule rewrites `host` through the same write: a file it may not write refuses
// the redirect, and the request fails with the write's reason.
TEST(ConfigFiles, RedirectIsRefusedWhenTheFileMayNotBeWritten) {
    StubServer proxy;
    proxy.add({"GET", kAssistantHost + "/api/unit", std::nullopt, 301, "",
               {{"Location", "http://acme.tarvello.io/api/unit"}}});
    Sandbox box;
    const std::string content = "host: " + kAssistantHost + "\ntoken: tok\n";
    box.writeFile(".zem.yaml", content);
    ASSERT_EQ(::chmod((box.cwd() / ".zem.yaml").c_str(), 0400), 0);

    auto r = box.run({"unit", "ls"}, {.env = {{"HTTP_PROXY", proxy.url()}}});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "Error running GET api/unit: Get \"" + kAssistantHost + "/api/unit\": open " +
                         (fs::canonical(box.cwd()) / ".zem.yaml").string() + ": Permission denied\n");
    EXPECT_EQ(proxy.requestLines(), (std::vector<std::string>{"GET " + kAssistantHost + "/api/unit"}));
    EXPECT_EQ(box.readFile(".zem.yaml"), content);
    EXPECT_EQ(modeOf(box.cwd() / ".zem.yaml"), 0400u);
    proxy.verify();
}

// Values from the environment serve this run only: the rewrite stores the file's own token
// and other keys with the new host, while the requests carry the environment's token.
TEST(ConfigFiles, RedirectRewriteStoresNoValueFromTheEnvironment) {
    StubServer proxy;
    proxy.add({"GET", kAssistantHost + "/api/unit", std::nullopt, 301, "",
               {{"Location", "http://acme.tarvello.io/api/unit"}}});
    proxy.reply("GET", "http://acme.tarvello.io/api/unit", 200, "[]");
    Sandbox box;
    box.writeFile(".zem.yaml", "extra: file\nhost: " + kAssistantHost + "\ntoken: file-token\n");

    auto r = box.run({"unit", "ls"}, {.env = {{"HTTP_PROXY", proxy.url()},
                                              {"ZEM_TOKEN", "env-token"},
                                              {"ZEM_EXTRA", "env"}}});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "[]\n");
    auto requests = proxy.requests();
    ASSERT_EQ(requests.size(), 2u);
    for (const auto& request : requests) EXPECT_EQ(request.header("Authorization"), "Bearer env-token");
    EXPECT_EQ(box.readFile(".zem.yaml"), "extra: file\nhost: https://acme.tarvello.io\ntoken: file-token\n");
    proxy.verify();
}

}  // namespace
}  // namespace zem::e2e

namespace zem::e2e {
namespace {

// A configuration file found in the working folder that another user owns, or that group or
// others may write, is passed over with one line: its host, token and insecure switch take no
// effect, the search goes on to the home folder, and login never writes into it.
TEST(ConfigFiles, FoundFilesSomeoneElseControlsAreIgnored) {
    struct Case {
        const char* name;
        bool foreign;
        mode_t mode;
        const char* reason;
    };
    const Case cases[] = {
        {"another user's", true, 0644, "it is owned by another user"},
        {"writable by all", false, 0666, "it is writable by group or others"},
        {"writable by the group", false, 0660, "it is writable by group or others"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        StubServer server;
        server.reply("GET", "/api", 200, "");
        server.reply("GET", "/api/version", 200, kVersionReply);
        Sandbox box;
        const fs::path planted = box.cwd() / ".zem.yml";
        const std::string plantedText = "host: http://127.0.0.1:1\ntoken: planted\ninsecure: true\n";
        box.writeFile(planted, plantedText);
        ASSERT_EQ(::chmod(planted.c_str(), c.mode), 0);
        if (c.foreign && ::chown(planted.c_str(), 65534, 65534) != 0) GTEST_SKIP() << "needs the superuser";
        box.writeFile(box.home() / ".zem.yaml", "host: " + server.url() + "\ntoken: home\n");
        const std::string warning = "Ignoring config file " + fs::canonical(box.cwd()).string() + "/.zem.yml: " +
                                    c.reason + "\n";

        auto r = box.run({"ping"});
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.err, warning);
        EXPECT_EQ(r.out, "{\n  \"server\": \"" + server.url() + "\",\n  \"version\": \"1.2.3\"\n} \n");
        ASSERT_EQ(server.requests().size(), 2u);
        EXPECT_EQ(server.requests()[0].header("Authorization"), "Bearer home");

        // Named with --config, it is the user's choice and read as it is.
        auto named = box.run({"ping", "--config", planted.string()});
        EXPECT_EQ(named.status, 1);
        EXPECT_EQ(named.err.find("Ignoring"), std::string::npos) << named.err;
        EXPECT_EQ(box.readFile(planted), plantedText);
        server.verify();
    }
}

// Without a file of its own anywhere, login would create ./.zem.yml, which is the planted
// file: it refuses, after the connection test, and the planted file keeps its content.
TEST(ConfigFiles, LoginNeverWritesIntoAnIgnoredFile) {
    StubServer server;
    server.reply("GET", "/api", 200, "");
    server.reply("GET", "/api/version", 200, kVersionReply);
    Sandbox box;
    const fs::path planted = box.cwd() / ".zem.yml";
    box.writeFile(planted, "host: http://elsewhere.example\n");
    ASSERT_EQ(::chmod(planted.c_str(), 0666), 0);
    if (::chown(planted.c_str(), 65534, 65534) != 0) GTEST_SKIP() << "needs the superuser";

    auto r = box.run({"login", "--host=" + server.url(), "--token=root-token"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "Ignoring config file " + fs::canonical(box.cwd()).string() +
                         "/.zem.yml: it is owned by another user\ncreating new config file\n"
                         "can not write to config: ./.zem.yml exists and is ignored: it is owned by another user\n");
    EXPECT_EQ(box.readFile(planted), "host: http://elsewhere.example\n");
    EXPECT_EQ(modeOf(planted), 0666u);
    EXPECT_EQ(entriesIn(box.cwd()), 1u);
    server.verify();
}

}  // namespace
}  // namespace zem::e2e
