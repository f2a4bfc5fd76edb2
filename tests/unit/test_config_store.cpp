/*
 * Drives the configuration store through real files: a test writes files into temporary work and
 * home folders, calls load, reads values with getString and getBool, and compares what write
 * leaves on disk. Load comes before write in these tests because it settles which file is in use,
 * and that file is what write targets. Values set in the run, the environment and the file are
 * three layers that reads merge in that order, while write stores just the first and the last. A
 * second store loaded from the same folders shows what a later run would see. The environment is a
 * map in the fixture, so the variables of the real process do not disturb the results.
 */
#include "config/store.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>

namespace zem::config {
namespace {
namespace fs = std::filesystem;

// Gives each test a fresh working folder and home folder under a temporary root, and an
// environment of its own.
class ConfigStore : public ::testing::Test {
 protected:
    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "zem-config-XXXXXX").string();
        // mkdtemp replaces the six X characters in place, so it needs the string's own writable
        // buffer. Afterwards the pattern holds the path of the folder that was made.
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        m_root = pattern;
        m_cwd = m_root / "work";
        m_home = m_root / "home";
        fs::create_directories(m_cwd);
        fs::create_directories(m_home);
        // Looks the name up in m_env at the time of the call, so a test may change a variable
        // after load and see the effect on the next read. The lambda keeps this, which is valid
        // because the store is a member of the same fixture.
        m_store.setEnvironment([this](const std::string& name) -> std::optional<std::string> {
            auto it = m_env.find(name);
            if (it == m_env.end()) return std::nullopt;
            return it->second;
        });
    }

    // Runs after a failed assertion as well, so a failing test does not leave its folder behind.
    // Symbolic links in the tree are removed themselves and not followed.
    void TearDown() override { fs::remove_all(m_root); }

    // Replaces the content of an existing file but keeps its permission bits; a new file gets its
    // mode from the umask. The stream closes on return, so the text is on disk before the store
    // reads it.
    static void writeFile(const fs::path& path, const std::string& content) {
        std::ofstream out(path, std::ios::binary);
        out << content;
    }

    // Returns an empty string for a file that is missing or cannot be opened, so tests that care
    // about existence check it separately.
    static std::string readFile(const fs::path& path) {
        std::ifstream in(path, std::ios::binary);
        std::ostringstream content;
        content << in.rdbuf();
        return content.str();
    }

    // Follows symbolic links and masks off the file type, so that a regular file with the raw mode
    // 0100640 compares equal to 0640.
    static mode_t modeOf(const fs::path& path) {
        struct stat info {};
        EXPECT_EQ(::stat(path.c_str(), &info), 0);
        return info.st_mode & 0777;
    }

    // An empty name makes the store search the two folders. Any other name picks that file, with a
    // relative one taken from m_cwd.
    Result<void> load(const std::string& cfgFile = {}) { return m_store.load(cfgFile, m_cwd, m_home); }

    // Loads a second, independent store from the same folders, as the next run would.
    Store reloaded(const std::string& cfgFile = {}) {
        Store fresh;
        // Hides all variables from the second store, so what it returns must come from the file
        // alone.
        fresh.setEnvironment([](const std::string&) { return std::nullopt; });
        // A non-fatal check, because the ASSERT macros return without a value and cannot be used
        // in a function that returns a Store.
        EXPECT_TRUE(fresh.load(cfgFile, m_cwd, m_home).has_value());
        return fresh;
    }

    fs::path m_root, m_cwd, m_home;
    // Variables that m_store sees, keyed by full name such as ZEM_HOST. It starts empty for each
    // test.
    std::map<std::string, std::string> m_env;
    Store m_store;
};

// The same settings in every supported file format.
struct ExtensionCase {
    const char* extension;
    // Must define host, token, insecure and keep with the same meaning in each row, since the
    // loops below check all four without knowing the format.
    const char* content;
};

// clang-format off
const ExtensionCase kExtensionCases[] = {
    {"json",       "{\"host\": \"https://h.example\", \"token\": \"tok\", \"insecure\": true, \"keep\": 7}"},
    {"toml",       "host = \"https://h.example\"\ntoken = \"tok\"\ninsecure = true\nkeep = 7\n"},
    {"yaml",       "host: https://h.example\ntoken: tok\ninsecure: true\nkeep: 7\n"},
    {"yml",        "host: https://h.example\ntoken: tok\ninsecure: true\nkeep: 7\n"},
    {"properties", "host = https://h.example\ntoken = tok\ninsecure = true\nkeep = 7\n"},
    {"props",      "host=https://h.example\ntoken=tok\ninsecure=true\nkeep=7\n"},
    {"prop",       "host: https://h.example\ntoken: tok\ninsecure: true\nkeep: 7\n"},
    {"hcl",        "host = \"https://h.example\"\ntoken = \"tok\"\ninsecure = true\nkeep = 7\n"},
    {"tfvars",     "host = \"https://h.example\"\ntoken = \"tok\"\ninsecure = true\nkeep = 7\n"},
    {"dotenv",     "HOST=https://h.example\nTOKEN=tok\nINSECURE=true\nKEEP=7\n"},
    {"env",        "HOST=https://h.example\nTOKEN=tok\nINSECURE=true\nKEEP=7\n"},
    {"ini",        "host = https://h.example\ntoken = tok\ninsecure = true\nkeep = 7\n"},
};
// clang-format on

TEST_F(ConfigStore, ReadsEveryExtension) {
    for (const auto& c : kExtensionCases) {
        SCOPED_TRACE(c.extension);
        fs::path file = m_cwd / (std::string(".zem.") + c.extension);
        writeFile(file, c.content);
        ASSERT_TRUE(load().has_value());
        // The search names the file ".zem." plus the extension, and the store reports the full
        // path of the one it took.
        EXPECT_EQ(m_store.fileInUse(), file);
        EXPECT_EQ(m_store.getString("host"), "https://h.example");
        EXPECT_EQ(m_store.getString("token"), "tok");
        EXPECT_TRUE(m_store.getBool("insecure"));
        // The value is a bare number in JSON, TOML, YAML and HCL and plain text in the line
        // formats; read as a string it is "7" in both cases.
        EXPECT_EQ(m_store.getString("keep"), "7");
        // The search stops at the first name it finds, so a file left over from this pass could
        // hide the one for the next extension.
        fs::remove(file);
    }
}

TEST_F(ConfigStore, WriteKeepsFileKeysAndFormatForEveryExtension) {
    for (const auto& c : kExtensionCases) {
        SCOPED_TRACE(c.extension);
        fs::path file = m_cwd / (std::string(".zem.") + c.extension);
        writeFile(file, c.content);
        ASSERT_TRUE(load().has_value());
        // Starts the pass from a cleared store. Values set in the pass before would rank above the
        // new file, and the rewritten file would then not show what this pass did. The environment
        // function is installed again after the reset to keep the lookups away from the real
        // process.
        m_store.reset();
        m_store.setEnvironment([](const std::string&) { return std::nullopt; });
        ASSERT_TRUE(load().has_value());
        m_store.set("host", "https://new.example");
        // Holds a blank followed by "#", which starts a comment in YAML, TOML and HCL. A writer
        // that left the value bare there would lose the end of it on the next read.
        m_store.set("token", "new token #1");
        m_store.set("insecure", false);
        ASSERT_TRUE(m_store.write().has_value());

        Store next = reloaded();
        EXPECT_EQ(next.fileInUse(), file);
        EXPECT_EQ(next.getString("host"), "https://new.example") << readFile(file);
        EXPECT_EQ(next.getString("token"), "new token #1") << readFile(file);
        EXPECT_FALSE(next.getBool("insecure")) << readFile(file);
        // This key was not set in the run, so finding it again proves that write carries over the
        // rest of the file.
        EXPECT_EQ(next.getString("keep"), "7") << readFile(file);
        fs::remove(file);
    }
}

TEST_F(ConfigStore, InRunBeatsEnvironmentBeatsFile) {
    writeFile(m_cwd / ".zem.yaml", "host: file\ntoken: file-token\ninsecure: false\n");
    ASSERT_TRUE(load().has_value());
    EXPECT_EQ(m_store.getString("host"), "file");

    // The variable name is ZEM_ plus the key in upper case. These are set after load and still
    // take effect, so the environment is consulted on reading and not copied by load.
    m_env["ZEM_HOST"] = "env";
    m_env["ZEM_TOKEN"] = "";  // set but empty counts as unset
    m_env["ZEM_INSECURE"] = "T";
    EXPECT_EQ(m_store.getString("host"), "env");
    EXPECT_EQ(m_store.getString("token"), "file-token");
    EXPECT_TRUE(m_store.getBool("insecure"));

    m_store.set("host", "in-run");
    // A false set in the run still counts as set. If it were taken for a missing value, the lookup
    // would fall through to ZEM_INSECURE and give true.
    m_store.set("insecure", false);
    EXPECT_EQ(m_store.getString("host"), "in-run");
    EXPECT_FALSE(m_store.getBool("insecure"));
    // An unknown key is no error: it reads as empty text and as false.
    EXPECT_EQ(m_store.getString("unknown"), "");
    EXPECT_FALSE(m_store.getBool("unknown"));
}

TEST_F(ConfigStore, KeysIgnoreLetterCase) {
    // A nested object is addressed by joining its keys with a dot, so SERVER and Port in the file
    // answer to server.port in whatever case it is asked.
    writeFile(m_cwd / ".zem.json", R"({"Host": "h", "SERVER": {"Port": 8443}})");
    ASSERT_TRUE(load().has_value());
    EXPECT_EQ(m_store.getString("HOST"), "h");
    EXPECT_EQ(m_store.getString("server.port"), "8443");
    m_env["ZEM_TOKEN"] = "from-env";
    EXPECT_EQ(m_store.getString("Token"), "from-env");
    m_store.set("InSecure", true);
    EXPECT_TRUE(m_store.getBool("INSECURE"));
    // The value was set as a boolean, and reading it as text gives its lower-case spelling.
    EXPECT_EQ(m_store.getString("insecure"), "true");
}

TEST_F(ConfigStore, TextLiteralIsSetAsText) {
    // A string literal is a const char*, which C++ converts to bool in preference to std::string.
    // Without an overload that catches literals, this call would store true and the token would
    // read as "true".
    m_store.set("token", "abc");
    EXPECT_EQ(m_store.getString("token"), "abc");
}

TEST_F(ConfigStore, ReadsBooleansFromTextAndTypedValues) {
    // Mixes real YAML booleans, numbers and quoted text, so that both typed values and strings
    // pass through the same conversion.
    writeFile(m_cwd / ".zem.yaml", "a: true\nb: 'True'\nc: 1\nd: 0\ne: yes\nf: 'TRUE'\ng: tRUE\n");
    ASSERT_TRUE(load().has_value());
    // The number 1 is true and 0 is false. The word yes and the odd spelling tRUE come out false,
    // so the text is matched against fixed spellings and not by ignoring case.
    const std::pair<const char*, bool> cases[] = {{"a", true}, {"b", true},  {"c", true}, {"d", false},
                                                  {"e", false}, {"f", true}, {"g", false}};
    for (const auto& [key, want] : cases) EXPECT_EQ(m_store.getBool(key), want) << key;
    for (const char* text : {"1", "t", "T", "true", "TRUE", "True"}) {
        m_env["ZEM_INSECURE"] = text;
        EXPECT_TRUE(m_store.getBool("insecure")) << text;
    }
    // None of these is an accepted spelling, and they give false without an error. The text "2"
    // shows that a nonzero number in a variable is not enough.
    for (const char* text : {"0", "yes", "on", "tRue", "2"}) {
        m_env["ZEM_INSECURE"] = text;
        EXPECT_FALSE(m_store.getBool("insecure")) << text;
    }
}

TEST_F(ConfigStore, SearchesExtensionsInOrderAndWorkingFolderFirst) {
    // The YAML file is written first and still loses to JSON, so the order of extensions decides
    // and not the order of creation.
    writeFile(m_cwd / ".zem.yaml", "host: yaml\n");
    writeFile(m_cwd / ".zem.json", R"({"host": "json"})");
    writeFile(m_home / ".zem.json", R"({"host": "home"})");
    ASSERT_TRUE(load().has_value());
    EXPECT_EQ(m_store.getString("host"), "json");

    fs::remove(m_cwd / ".zem.json");
    fs::remove(m_cwd / ".zem.yaml");
    // An ini file in the working folder beats the JSON file at home, although JSON comes earlier
    // among the extensions. The search therefore finishes one folder before it starts the next.
    writeFile(m_cwd / ".zem.ini", "host = ini\n");
    ASSERT_TRUE(load().has_value());
    EXPECT_EQ(m_store.getString("host"), "ini");
    EXPECT_EQ(m_store.fileInUse(), m_cwd / ".zem.ini");

    fs::remove(m_cwd / ".zem.ini");
    fs::create_directory(m_cwd / ".zem.toml");  // a folder of that name is no file
    ASSERT_TRUE(load().has_value());
    EXPECT_EQ(m_store.getString("host"), "home");
    EXPECT_EQ(m_store.fileInUse(), m_home / ".zem.json");

    fs::remove(m_home / ".zem.json");
    ASSERT_TRUE(load().has_value());
    // Finding nothing is a successful load with no file in use. The value from the load before is
    // gone too, so loading replaces the file layer and does not add to it.
    EXPECT_EQ(m_store.fileInUse(), std::nullopt);
    EXPECT_EQ(m_store.getString("host"), "");
}

TEST_F(ConfigStore, ExplicitFileWinsEvenWhenMissingOrBroken) {
    writeFile(m_cwd / ".zem.json", R"({"host": "searched"})");
    // A missing explicit file is accepted and becomes the file in use. The store does not fall
    // back to the .zem.json that the search would have found, so host is empty.
    ASSERT_TRUE(load("missing.yaml").has_value());
    EXPECT_EQ(m_store.fileInUse(), m_cwd / "missing.yaml");
    EXPECT_EQ(m_store.getString("host"), "");

    writeFile(m_root / "other.toml", "host = \"explicit\"\n");
    ASSERT_TRUE(load((m_root / "other.toml").string()).has_value());
    EXPECT_EQ(m_store.getString("host"), "explicit");

    // The JSON breaks off after the colon. Load still succeeds, the file stays in use, and the
    // value "explicit" from the previous load does not linger.
    writeFile(m_root / "broken.json", "{\"host\": ");
    ASSERT_TRUE(load((m_root / "broken.json").string()).has_value());
    EXPECT_EQ(m_store.fileInUse(), m_root / "broken.json");
    EXPECT_EQ(m_store.getString("host"), "");

    // Load takes a name whose type it may not know. The type matters again at write, which refuses
    // the ones it does not support.
    ASSERT_TRUE(load("settings.cfg").has_value());
    EXPECT_EQ(m_store.fileInUse(), m_cwd / "settings.cfg");
}

TEST_F(ConfigStore, InvalidFoundFileIsIgnoredButStaysInUse) {
    // The opened bracket makes this invalid YAML. The search has made its choice by then and does
    // not go on to the file at home, so host stays empty.
    writeFile(m_cwd / ".zem.yaml", "host: [unclosed\n");
    writeFile(m_home / ".zem.json", R"({"host": "home"})");
    ASSERT_TRUE(load().has_value());
    EXPECT_EQ(m_store.fileInUse(), m_cwd / ".zem.yaml");
    EXPECT_EQ(m_store.getString("host"), "");

    // An ordinary user cannot open the file now. The superuser still can and meets the broken
    // content, so the expected outcome is the same for both.
    fs::permissions(m_cwd / ".zem.yaml", fs::perms::none);
    ASSERT_TRUE(load().has_value());  // unreadable: silent as well
    EXPECT_EQ(m_store.fileInUse(), m_cwd / ".zem.yaml");

    // A pipe under the name must not block the start.
    fs::remove(m_cwd / ".zem.yaml");
    // Opening a pipe for reading normally waits until someone opens it for writing, and nobody
    // does here. A store that opened it in the plain way would hang in load. Unlike a folder of
    // that name, a pipe is taken as the file in use.
    ASSERT_EQ(::mkfifo((m_cwd / ".zem.json").c_str(), 0600), 0);
    ASSERT_TRUE(load().has_value());
    EXPECT_EQ(m_store.fileInUse(), m_cwd / ".zem.json");
    EXPECT_EQ(m_store.getString("host"), "");
}

TEST_F(ConfigStore, HomeIsNeededOnlyForTheSearch) {
    // Without a file name the search needs a home folder, and both a missing and an empty one are
    // errors. With an explicit name there is no search, so the last call succeeds.
    auto missing = m_store.load("", m_cwd, std::nullopt);
    ASSERT_FALSE(missing.has_value());
    EXPECT_FALSE(missing.error().message.empty());
    EXPECT_FALSE(m_store.load("", m_cwd, fs::path()).has_value());
    EXPECT_TRUE(m_store.load("x.yaml", m_cwd, std::nullopt).has_value());
}

TEST_F(ConfigStore, WriteWithoutFileInUseIsNotFound) {
    ASSERT_TRUE(load().has_value());
    m_store.set("host", "h");
    auto written = m_store.write();
    ASSERT_FALSE(written.has_value());
    // The separate kind lets a caller tell "there is no file yet" from the generic failures of
    // writing, and choose writeAs instead.
    EXPECT_EQ(written.error().kind, ErrorKind::notFound);
    // The refused write must leave nothing behind, in either folder.
    EXPECT_TRUE(fs::is_empty(m_cwd));
    EXPECT_TRUE(fs::is_empty(m_home));
}

TEST_F(ConfigStore, WriteAsCreatesAnOwnerOnlyYamlFile) {
    ::umask(022);
    ASSERT_TRUE(load().has_value());
    m_store.set("host", "https://server.example");
    m_store.set("token", "abc");
    m_store.set("insecure", true);
    fs::path file = m_cwd / ".zem.yml";
    ASSERT_TRUE(m_store.writeAs(file).has_value());
    // A successful writeAs also makes the new file the one in use.
    EXPECT_EQ(m_store.fileInUse(), file);
    // Keys come out sorted, not in the order they were set: insecure stands before token although
    // it was set last.
    EXPECT_EQ(readFile(file), "host: https://server.example\ninsecure: true\ntoken: abc\n");
    // With the umask of 022, a file created with the usual 0666 would end up as 0644. Getting 0600
    // shows that the store asks for the narrow mode itself, which matters because the file holds a
    // token.
    EXPECT_EQ(modeOf(file), 0600u);
    // One entry means that just the file itself is there and no temporary helper file remains.
    EXPECT_EQ(std::distance(fs::directory_iterator(m_cwd), fs::directory_iterator()), 1);
}

TEST_F(ConfigStore, MissingExplicitFileIsCreatedOnWrite) {
    // Load remembers the missing path, and that is what lets write create the file later without
    // being told the name again.
    ASSERT_TRUE(load("missing.json").has_value());
    m_store.set("host", "h");
    ASSERT_TRUE(m_store.write().has_value());
    EXPECT_EQ(readFile(m_cwd / "missing.json"), "{\n  \"host\": \"h\"\n}\n");
    EXPECT_EQ(modeOf(m_cwd / "missing.json"), 0600u);
}

TEST_F(ConfigStore, RewriteKeepsPermissionsAndNesting) {
    fs::path file = m_home / ".zem.yaml";
    // The name is the text true, not a boolean. It has to be quoted again on writing, or the next
    // run would read it with another type.
    writeFile(file, "host: old\nserver:\n    port: 8443\n    name: 'true'\n");
    ::chmod(file.c_str(), 0640);
    ASSERT_TRUE(load().has_value());
    m_store.set("host", "new");
    ASSERT_TRUE(m_store.write().has_value());
    // The nested keys are sorted as well, so name moves ahead of port, and the quotes change from
    // single to double.
    EXPECT_EQ(readFile(file), "host: new\nserver:\n    name: \"true\"\n    port: 8443\n");
    // An existing file keeps its own mode; the 0600 of new files is not forced on it.
    EXPECT_EQ(modeOf(file), 0640u);
}

TEST_F(ConfigStore, WriteGoesThroughASymbolicLink) {
    fs::path target = m_root / "real.json";
    writeFile(target, R"({"host": "old"})");
    fs::create_symlink(target, m_home / ".zem.json");
    ASSERT_TRUE(load().has_value());
    m_store.set("host", "new");
    ASSERT_TRUE(m_store.write().has_value());
    // Replacing the file by renaming a new one over the link's name would turn the link into a
    // regular file. The link must survive and the new content must land in its target.
    EXPECT_TRUE(fs::is_symlink(m_home / ".zem.json"));
    EXPECT_EQ(readFile(target), "{\n  \"host\": \"new\"\n}\n");
}

TEST_F(ConfigStore, WriteStoresTheFilesValuesAndTheRunsButNeverTheEnvironments) {
    writeFile(m_cwd / ".zem.json", R"({"host": "file", "token": "file", "keep": "file"})");
    ASSERT_TRUE(load().has_value());
    m_env["ZEM_TOKEN"] = "env";
    m_env["ZEM_KEEP"] = "env";
    // This variable matches no key of the file or the run, so it must not turn up in the written
    // file as a new key.
    m_env["ZEM_OTHER"] = "env";
    m_store.set("host", "in-run");
    m_store.set("insecure", true);
    // Reading shows the environment's value while the file below keeps its own "file", so write
    // has to draw on the separate layers and not on what getString returns.
    EXPECT_EQ(m_store.getString("token"), "env");
    ASSERT_TRUE(m_store.write().has_value());
    EXPECT_EQ(readFile(m_cwd / ".zem.json"),
              "{\n  \"host\": \"in-run\",\n  \"insecure\": true,\n  \"keep\": \"file\",\n  \"token\": \"file\"\n}\n");
}

// A key with many dotted levels in a format that keeps it as one key: writing it back must
// cost no more than its length, and it must read back as it was.
TEST_F(ConfigStore, WriteTakesTimeInProportionToTheKeyDepth) {
    std::string key = "a";
    // Makes 20,000 levels in 39,999 characters. Code that built each prefix of the key anew would
    // copy about 400 million characters, while one pass over the key touches 39,999.
    for (int i = 1; i < 20'000; ++i) key += ".a";
    struct Case {
        const char* extension;
        std::string content;
    };
    const Case cases[] = {
        {"json", "{\"" + key + "\": \"1\", \"host\": \"old\"}"},
        {"yaml", "? " + key + "\n: \"1\"\nhost: old\n"},  // a key this long needs "? "
        {"toml", "\"" + key + "\" = \"1\"\nhost = \"old\"\n"},
        {"hcl", "\"" + key + "\" = \"1\"\nhost = \"old\"\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.extension);
        fs::path file = m_cwd / (std::string(".zem.") + c.extension);
        writeFile(file, c.content);
        ASSERT_TRUE(load().has_value());
        // Makes sure that the long key was really read in as one key before the write is judged.
        ASSERT_EQ(m_store.getString(key), "1");
        m_store.set("host", "new");
        ASSERT_TRUE(m_store.write().has_value());
        Store next = reloaded();
        EXPECT_EQ(next.getString("host"), "new");
        EXPECT_EQ(next.getString(key), "1");
        fs::remove(file);
    }
}

// A key that holds dots keeps its shape, and a value set in the run replaces it where the
// next run reads it.
TEST_F(ConfigStore, WriteKeepsDottedKeysAsTheyAre) {
    // Here server.port is one key with a dot in its name, and on.off is such a key inside a nested
    // object. Neither may be split into levels on writing.
    writeFile(m_cwd / ".zem.json", R"({"server.port": 1, "tls": {"on.off": true}})");
    ASSERT_TRUE(load().has_value());
    // Replaces the existing flat key. If a nested server object were added instead, the file would
    // hold the setting twice. The value is set as text, so the number 1 becomes the quoted "2".
    m_store.set("server.port", "2");
    m_store.set("host", "h");
    ASSERT_TRUE(m_store.write().has_value());
    EXPECT_EQ(readFile(m_cwd / ".zem.json"),
              "{\n  \"host\": \"h\",\n  \"server.port\": \"2\",\n  \"tls\": {\n    \"on.off\": true\n  }\n}\n");
    EXPECT_EQ(reloaded().getString("server.port"), "2");
}

TEST_F(ConfigStore, InRunKeyDeeperThanAFileMayBeIsRefused) {
    fs::path file = m_cwd / ".zem.yaml";
    writeFile(file, "host: h\n");
    ASSERT_TRUE(load().has_value());
    std::string key = "a";
    // Adds kMaxDepth dots, which gives one level more than kMaxDepth: a limit of 3 would give
    // a.a.a.a with four levels. The run's own key must be expanded into nested levels, unlike a
    // flat key that came from a file.
    for (int i = 1; i <= kMaxDepth; ++i) key += ".a";
    m_store.set(key, "1");
    EXPECT_FALSE(m_store.write().has_value());
    // The refusal comes before the file is touched, so the old content stays.
    EXPECT_EQ(readFile(file), "host: h\n");
}

// Writability is decided from the permission bits and the owner, as for a user without
// privileges, also when the tests run as the superuser (who could open any file).
TEST_F(ConfigStore, FileThatMayNotBeWrittenIsRefusedAndKept) {
    struct Case {
        const char* name;
        mode_t mode;
        std::optional<uid_t> owner;  // another user owns the file
        bool ourGroup;                // the file's group is ours
        bool writable;
    };
    // Picks an id that differs from that of the user running the test, since equal ids would turn
    // the foreign cases into ordinary ones. The group below is chosen the same way.
    const uid_t other = ::geteuid() == 4242 ? 4243 : 4242;
    const gid_t otherGroup = ::getegid() == 4242 ? 4243 : 4242;
    // One class of bits decides: the owner's if we own the file, else the group's if it is our
    // group, else the others'. So 0577 on our own file is refused although group and others may
    // write, and 0646 with our group is refused although others may.
    const Case cases[] = {
        {"read-only for all", 0444, std::nullopt, true, false},
        {"owner read only", 0400, std::nullopt, true, false},
        {"owner read and execute", 0577, std::nullopt, true, false},
        {"owner may write", 0600, std::nullopt, true, true},
        {"other owner, group may write", 0464, other, true, true},
        {"other owner, group may not write", 0646, other, true, false},
        {"other owner and group, others may write", 0662, other, false, true},
        {"other owner and group, others may not write", 0664, other, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fs::path file = m_cwd / ".zem.yaml";
        writeFile(file, "host: old\n");
        if (c.owner && ::chown(file.c_str(), *c.owner, c.ourGroup ? ::getegid() : otherGroup) != 0) {
            fs::remove(file);
            continue;  // only the superuser may give a file away
        }
        // The mode is set after the content is written, because an ordinary user could not write
        // the text into a file that is already 0444.
        ASSERT_EQ(::chmod(file.c_str(), c.mode), 0);
        // Named explicitly: the search would pass over a file others own or may write.
        ASSERT_TRUE(load(file.string()).has_value());
        m_store.set("host", "new");
        auto written = m_store.write();
        EXPECT_EQ(written.has_value(), c.writable);
        if (!c.writable) {
            // The check above goes on after a failure, so this one stops the test before error()
            // is read from a result that holds none.
            ASSERT_FALSE(written.has_value());
            EXPECT_EQ(written.error().message, "open " + file.string() + ": Permission denied");
            EXPECT_EQ(written.error().kind, ErrorKind::generic);
        }
        EXPECT_EQ(readFile(file), c.writable ? "host: new\n" : "host: old\n");
        // Holds for both outcomes: a successful write keeps the mode, and a refused one does not
        // change it to gain access.
        EXPECT_EQ(modeOf(file), c.mode);
        EXPECT_EQ(std::distance(fs::directory_iterator(m_cwd), fs::directory_iterator()), 1);
        fs::remove(file);
    }
}

TEST_F(ConfigStore, ReadOnlyTargetOfASymbolicLinkIsRefused) {
    fs::path target = m_root / "real.yaml";
    writeFile(target, "host: old\n");
    ::chmod(target.c_str(), 0444);
    fs::create_symlink(target, m_cwd / ".zem.yaml");
    // The search follows the link. The permission is then judged by the target's 0444 and not by
    // the link, while the error names the path of the link, which is the name the user knows.
    ASSERT_TRUE(load().has_value());
    m_store.set("host", "new");
    auto written = m_store.write();
    ASSERT_FALSE(written.has_value());
    EXPECT_EQ(written.error().message, "open " + (m_cwd / ".zem.yaml").string() + ": Permission denied");
    EXPECT_TRUE(fs::is_symlink(m_cwd / ".zem.yaml"));
    EXPECT_EQ(readFile(target), "host: old\n");
}

TEST_F(ConfigStore, UnsupportedFileTypeIsRefusedWithoutWriting) {
    struct Case {
        const char* name;
        const char* wantInMessage;
    };
    // Covers an unknown extension, no extension at all, and a known one in capitals. The last
    // shows that extensions are matched with their letter case, although keys are not.
    const Case cases[] = {{"settings.xml", "Unsupported Config Type \"xml\""},
                          {"settings", "config type could not be determined"},
                          {"settings.YAML", "Unsupported Config Type \"YAML\""}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(load(c.name).has_value());
        m_store.set("host", "h");
        auto written = m_store.write();
        ASSERT_FALSE(written.has_value());
        EXPECT_EQ(written.error().kind, ErrorKind::generic);
        EXPECT_NE(written.error().message.find(c.wantInMessage), std::string::npos) << written.error().message;
        // The type is checked before the file is created, so a refused write leaves no empty file.
        EXPECT_FALSE(fs::exists(m_cwd / c.name));
    }
    // The same refusal with a file that exists already: its content must survive.
    writeFile(m_cwd / "keep.xml", "<x/>");
    ASSERT_TRUE(load("keep.xml").has_value());
    EXPECT_FALSE(m_store.write().has_value());
    EXPECT_EQ(readFile(m_cwd / "keep.xml"), "<x/>");
}

TEST_F(ConfigStore, UnwritableValueLeavesTheFileUnchanged) {
    fs::path file = m_cwd / ".zem.ini";
    writeFile(file, "host = h\n");
    ASSERT_TRUE(load().has_value());
    // Holds a backquote, both other quote characters and a comment sign, so no kind of quotes can
    // enclose it without a clash. The write fails as a whole instead of storing something that
    // reads back differently.
    m_store.set("token", "`a'b\"#");
    EXPECT_FALSE(m_store.write().has_value());
    EXPECT_EQ(readFile(file), "host = h\n");
    EXPECT_EQ(std::distance(fs::directory_iterator(m_cwd), fs::directory_iterator()), 1);
}

TEST_F(ConfigStore, WriteIntoAMissingFolderFails) {
    // Load accepts a path whose folder does not exist, as it does a missing file. Write does not
    // create the folder, and the failure is of the generic kind because a file is in use.
    ASSERT_TRUE(load((m_root / "no-such-folder" / "c.yaml").string()).has_value());
    m_store.set("host", "h");
    auto written = m_store.write();
    ASSERT_FALSE(written.has_value());
    EXPECT_EQ(written.error().kind, ErrorKind::generic);
}

TEST_F(ConfigStore, InitConfigUsesTheProcessFolders) {
    fs::path savedCwd = fs::current_path();
    const char* savedHome = std::getenv("HOME");
    // Copied at once, because the text that getenv points to may change or go away when setenv
    // replaces the variable.
    std::string homeCopy = savedHome ? savedHome : "";
    writeFile(m_home / ".zem.toml", "host = \"home\"\n");
    fs::current_path(m_cwd);
    ::setenv("HOME", m_home.c_str(), 1);
    // initConfig fills the one store shared by the process, so values from earlier use must be
    // cleared and the real environment hidden first.
    store().reset();
    store().setEnvironment([](const std::string&) { return std::nullopt; });
    auto loaded = initConfig("");
    // The folder and HOME are put back before the first assertion. A failing ASSERT leaves the
    // test at once, and later tests would otherwise run in a folder that TearDown has deleted.
    fs::current_path(savedCwd);
    if (savedHome) ::setenv("HOME", homeCopy.c_str(), 1);
    else ::unsetenv("HOME");
    ASSERT_TRUE(loaded.has_value());
    EXPECT_EQ(store().getString("host"), "home");
    // Compares resolved paths, because the temporary folder may be reached through a symbolic link
    // and the process may report its real location.
    EXPECT_EQ(fs::canonical(*store().fileInUse()), fs::canonical(m_home / ".zem.toml"));
    // Leaves the shared store empty, so that this test's values do not reach tests that run after
    // it.
    store().reset();
}

}  // namespace
}  // namespace zem::config

namespace zem::config {
namespace {

// What the run did not set comes back as the file wrote it: the digits of a number (also one
// beyond 64 bits, or with a trailing zero), dates, the spelling of booleans and the letter case
// of keys. Only host and token change; a key the file lacks is added in the format's own case.
TEST_F(ConfigStore, WriteBackKeepsWhatTheRunDidNotSet) {
    struct Case {
        const char* extension;
        std::string before;
        std::string after;
    };
    // The expected texts are sorted without regard to letter case, so Host stands between f and
    // neg. Passing numbers through a double would turn 1.10 into 1.1 and 1E5 into 100000. A
    // changed key keeps the file's spelling, such as HOST in the YAML row, while the added token
    // is TOKEN in the env row. In TOML and ini the plain keys stay ahead of the sections.
    const Case cases[] = {
        {"json",
         R"({"Token2": "x", "big": 12345678901234567890, "f": 1.10, "e": 1E5, "Host": "old", "neg": -0,
             "Nested": {"Deep": [1.50, 2e-3, {"K": 7}]}})",
         "{\n  \"big\": 12345678901234567890,\n  \"e\": 1E5,\n  \"f\": 1.10,\n  \"Host\": \"https://new\",\n"
         "  \"neg\": -0,\n  \"Nested\": {\n    \"Deep\": [\n      1.50,\n      2e-3,\n      {\n        \"K\": 7\n"
         "      }\n    ]\n  },\n  \"token\": \"t\",\n  \"Token2\": \"x\"\n}\n"},
        {"toml",
         "Token2 = \"x\"\nf = 1.10\nhex = 0x1F\nd = 1979-05-27T07:32:00-08:00\nld = 1979-05-27\nlt = 07:32:00\n"
         "host = \"old\"\nlist = [1.50, 1_000]\n[Server]\nPort = 1_000\n",
         "d = 1979-05-27T07:32:00-08:00\nf = 1.10\nhex = 0x1F\nhost = \"https://new\"\nld = 1979-05-27\n"
         "list = [1.50, 1_000]\nlt = 07:32:00\ntoken = \"t\"\nToken2 = \"x\"\n\n[Server]\nPort = 1_000\n"},
        {"yaml", "Token2: x\nf: 1.10\nhex: 0x1F\nflag: True\nday: 2020-01-02\nHOST: old\n",
         "day: 2020-01-02\nf: 1.10\nflag: True\nhex: 0x1F\nHOST: https://new\ntoken: t\nToken2: x\n"},
        {"hcl", "Token2 = \"x\"\nf = 1.10\nhex = 0x1F\nhost = \"old\"\n",
         "f = 1.10\nhex = 0x1F\nhost = \"https://new\"\ntoken = \"t\"\nToken2 = \"x\"\n"},
        {"properties", "Token2 = x\nf = 1.10\nhost = old\n", "f = 1.10\nhost = https://new\ntoken = t\nToken2 = x\n"},
        {"env", "Token2=x\nHost=old\nf=1.10\n", "f=1.10\nHost=https://new\nTOKEN=t\nToken2=x\n"},
        {"ini", "Token2 = x\nhost = old\n[Sec]\nKey = 1.10\n", "host = https://new\ntoken = t\nToken2 = x\n\n[Sec]\nKey = 1.10\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.extension);
        fs::path file = m_cwd / (std::string(".zem.") + c.extension);
        writeFile(file, c.before);
        ASSERT_TRUE(load().has_value());
        m_store.set("host", "https://new");
        m_store.set("token", "t");
        ASSERT_TRUE(m_store.write().has_value());
        EXPECT_EQ(readFile(file), c.after);
        // The next run reads the same values, whatever case it asks in.
        Store next = reloaded();
        EXPECT_EQ(next.getString("HOST"), "https://new");
        EXPECT_EQ(next.getString("token2"), "x");
        // Clears the values set in this pass, so that the next format starts with its file alone.
        m_store.reset();
        m_store.setEnvironment([](const std::string&) { return std::nullopt; });
        fs::remove(file);
    }
}

// A file the search finds is used only when it is the running user's (or the superuser's) and
// nobody else may write it; otherwise it is passed over as absent, with one line, and the
// search goes on. A file named explicitly is read as it is.
TEST_F(ConfigStore, FoundFilesSomeoneElseControlsArePassedOver) {
    const uid_t other = ::geteuid() == 65534 ? 65533 : 65534;
    struct Case {
        const char* name;
        mode_t mode;
        bool foreign;
        const char* reason;  // empty: trusted
    };
    // Ownership is tested before the mode: the last row breaks both rules and is reported for its
    // owner. Being readable by everybody is no reason to pass a file over.
    const Case cases[] = {
        {"own, private", 0600, false, ""},
        {"own, readable by all", 0644, false, ""},
        {"own, group may write", 0664, false, "it is writable by group or others"},
        {"own, others may write", 0646, false, "it is writable by group or others"},
        {"another user's", 0644, true, "it is owned by another user"},
        {"another user's, writable by all", 0666, true, "it is owned by another user"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fs::path planted = m_cwd / ".zem.yaml";
        writeFile(planted, "host: https://planted\ninsecure: true\n");
        writeFile(m_home / ".zem.yml", "host: https://home\n");
        ASSERT_EQ(::chmod(planted.c_str(), c.mode), 0);
        // Only the superuser can give a file away, so other users skip here. The skip ends the
        // whole test, which is why the rows with our own files come first.
        if (c.foreign && ::chown(planted.c_str(), other, ::getegid()) != 0) GTEST_SKIP() << "needs the superuser";
        ::testing::internal::CaptureStderr();
        ASSERT_TRUE(load().has_value());
        std::string err = ::testing::internal::GetCapturedStderr();
        bool trusted = *c.reason == '\0';
        // A file that is used gives no output at all; one passed over gives exactly this line.
        EXPECT_EQ(err, trusted ? "" : "Ignoring config file " + planted.string() + ": " + c.reason + "\n");
        EXPECT_EQ(m_store.fileInUse(), trusted ? planted : m_home / ".zem.yml");
        EXPECT_EQ(m_store.getString("host"), trusted ? "https://planted" : "https://home");
        // Only the planted file sets insecure, so true here means that its content was used. A
        // file passed over must not contribute single values either.
        EXPECT_EQ(m_store.getBool("insecure"), trusted);

        // Named with --config, the same file is read.
        ::testing::internal::CaptureStderr();
        // The checks on owner and mode belong to the search. An explicit name skips them and
        // prints no notice.
        ASSERT_TRUE(load(planted.string()).has_value());
        EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
        EXPECT_EQ(m_store.getString("host"), "https://planted");
        fs::remove(planted);
        fs::remove(m_home / ".zem.yml");
    }
}

// With no other file, the run's own new file would take the planted one's name: refused, and
// the planted file stays as it was.
TEST_F(ConfigStore, AnIgnoredFileIsNeverWritten) {
    fs::path planted = m_cwd / ".zem.yml";
    writeFile(planted, "host: https://planted\n");
    // chmod sets the bits exactly, whereas creating the file would let the umask take the write
    // bits away.
    ASSERT_EQ(::chmod(planted.c_str(), 0666), 0);
    ::testing::internal::CaptureStderr();
    ASSERT_TRUE(load().has_value());
    ::testing::internal::GetCapturedStderr();
    EXPECT_FALSE(m_store.fileInUse().has_value());
    m_store.set("token", "secret");
    auto written = m_store.write();
    ASSERT_FALSE(written.has_value());
    // The ignored file does not become the file in use, so write has no target and answers as if
    // the folder were empty.
    EXPECT_EQ(written.error().kind, ErrorKind::notFound);
    // Creating the default file is what a caller would try next. writeAs refuses as well and
    // repeats the reason, so the token does not end up in a file that others can change.
    auto created = m_store.writeAs(planted);
    ASSERT_FALSE(created.has_value());
    EXPECT_EQ(created.error().message, planted.string() + " exists and is ignored: it is writable by group or others");
    EXPECT_EQ(readFile(planted), "host: https://planted\n");
    EXPECT_EQ(modeOf(planted), 0666u);
}

}  // namespace
}  // namespace zem::config
