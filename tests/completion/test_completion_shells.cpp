// The completion scripts that `zem completion <shell>` prints, driven in the real shells: bash
// and zsh on a pseudo-terminal (drive.zsh types the line and a Tab), fish through its own
// completion engine (complete.fish). The working folder holds a few files for the file flags.

#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

struct Outcome {
    int status = -1;
    std::string out;
};

std::string shellQuote(const std::string& text) {
    std::string out = "'";
    for (char c : text) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

Outcome runIn(const fs::path& dir, const std::vector<std::string>& argv) {
    std::string bin = fs::path(ZEM_BINARY).parent_path().string();
    std::string cmd = "cd " + shellQuote(dir.string()) + " && env -i HOME=" + shellQuote(dir.string()) +
                      " TERM=dumb LANG=C.UTF-8 PATH=" + shellQuote(bin + ":/usr/bin:/bin");
    for (const auto& a : argv) cmd += " " + shellQuote(a);
    Outcome run;
    FILE* p = popen(cmd.c_str(), "r");
    if (!p) return run;
    char buf[4096];
    std::size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) run.out.append(buf, n);
    int status = pclose(p);
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}

bool have(const std::string& program) {
    return std::system(("command -v " + program + " >/dev/null 2>&1").c_str()) == 0;
}

class Shells : public ::testing::Test {
protected:
    void SetUp() override {
        m_dir = fs::temp_directory_path() / ("zem-completion-" + std::to_string(::getpid()));
        fs::remove_all(m_dir);
        fs::create_directories(m_dir / "reports");
        for (const char* file : {"report.pdf", "readme"}) std::ofstream(m_dir / file) << "x\n";
    }
    void TearDown() override { fs::remove_all(m_dir); }

    // Writes what `zem completion <shell>` prints to a file and returns its path.
    fs::path script(const std::string& shell, const std::string& name) {
        Outcome r = runIn(m_dir, {ZEM_BINARY, "completion", shell});
        EXPECT_EQ(r.status, 0);
        fs::path file = m_dir / name;
        std::ofstream(file) << r.out;
        return file;
    }

    fs::path m_dir;
};

// One line typed into each shell, and what each shell offers on a Tab.
struct Case {
    std::string line;
    std::string bash, zsh, fish;
};

// clang-format off
const Case kCases[] = {
    // a command, with its short help where the shell shows one
    {"zem gr",
     "group\n",
     "group -- Interact with groups\n",
     "group\tInteract with groups\n"},
    // a command at the root that is no group
    {"zem ap",
     "api\n",
     "api -- Send a request to an endpoint of the configured instance\n",
     "api\tSend a request to an endpoint of the configured instance\n"},
    // a subcommand
    {"zem group up",
     "update\n",
     "update -- Updates the name or description of a group. Returns the updated group.\n",
     "update\tUpdates the name or description of a group. Returns the updated group.\n"},
    // flags, inherited ones included
    {"zem group ls --pa",
     "--page-index\n--page-size\n",
     "--page-index -- The page index used for pagination, starts with 0. (default: \"0\")\n"
     "--page-size -- Limit the maximum of returned entities. Can be between 20 and 200. If you want to fetch all entries you can use \"all\".\n",
     "--page-index\tThe page index used for pagination, starts with 0. (default: \"0\")\n"
     "--page-size\tLimit the maximum of returned entities. Can be between 20 and 200. If you want to fetch all entries you can use \"all\".\n"},
    // the value after "--flag=" of a flag that takes a file: file names, attached to the "="
    // (bash replaces only the part after "=")
    {"zem group ls --config=rep",
     "report.pdf\nreports\n",
     "--config=report.pdf\n--config=reports\n",
     "--config=report.pdf\n--config=reports/\n"},
    // a file flag with its value in the next word
    {"zem group ls --config re",
     "readme\nreport.pdf\nreports\n",
     "readme\nreport.pdf\nreports\n",
     "readme\nreport.pdf\nreports/\n"},
    // a blank after "=": the flag's value is empty and the next word is an argument
    {"zem group ls --config= re", "", "", ""},
    // the value of a flag that takes no file: nothing, and no file names either
    {"zem group ls --page-size=",
     "", "", ""},
    // the fixed values of a flag, after "=" (bash replaces only the part after "=") or a blank;
    // a list flag completes its last element
    {"zem order ls --archived=o",
     "only\n",
     "--archived=only\n",
     "--archived=only\n"},
    {"zem order update 5 --state=p",
     "paused\nproblem\n",
     "--state=paused\n--state=problem\n",
     "--state=paused\n--state=problem\n"},
    {"zem progress ls --classifier-combination ",
     "intersection\nunion\n",
     "intersection\nunion\n",
     "intersection\nunion\n"},
    {"zem order ls --states in-progress,pa",
     "in-progress,paused\n",
     "in-progress,paused\n",
     "in-progress,paused\n"},
    // the printed record's keys after --fields=, with their types where the shell shows them;
    // a list of names completes its last one
    {"zem group get --fields=upd",
     "updatedAt\nupdatedBy\nupdatedByUserName\n",
     "--fields=updatedAt -- string\n--fields=updatedBy -- integer or null\n"
     "--fields=updatedByUserName -- string or null\n",
     "--fields=updatedAt\tstring\n--fields=updatedBy\tinteger or null\n--fields=updatedByUserName\tstring or null\n"},
    {"zem group get --fields=id,createdByU",
     "id,createdByUserName\n",
     "--fields=id,createdByUserName -- string or null\n",
     "--fields=id,createdByUserName\tstring or null\n"},
    // a flag value before the command words is skipped; hidden commands are not offered
    {"zem --config ./x.yaml gro", "group\n", "group -- Interact with groups\n", "group\tInteract with groups\n"},
    {"zem __", "", "", ""},
};
// clang-format on

std::vector<std::string> lines() {
    std::vector<std::string> out;
    for (const auto& c : kCases) out.push_back(c.line);
    return out;
}

std::string expected(std::string Case::*shell) {
    std::string out;
    for (const auto& c : kCases) out += "> " + c.line + "\n" + c.*shell;
    return out;
}

TEST_F(Shells, Bash) {
    ASSERT_TRUE(have("bash") && have("zsh")) << "bash and zsh are needed: run scripts/deps.sh";
    std::vector<std::string> argv = {"zsh", ZEM_COMPLETION_DRIVERS "/drive.zsh", "bash", script("bash", "zem.bash")};
    for (const auto& l : lines()) argv.push_back(l);
    Outcome r = runIn(m_dir, argv);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, expected(&Case::bash));
}

TEST_F(Shells, Zsh) {
    ASSERT_TRUE(have("zsh")) << "zsh is needed: run scripts/deps.sh";
    std::vector<std::string> argv = {"zsh", ZEM_COMPLETION_DRIVERS "/drive.zsh", "zsh", script("zsh", "_zem")};
    for (const auto& l : lines()) argv.push_back(l);
    Outcome r = runIn(m_dir, argv);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, expected(&Case::zsh));
}

TEST_F(Shells, Fish) {
    ASSERT_TRUE(have("fish")) << "fish is needed: run scripts/deps.sh";
    std::vector<std::string> argv = {"fish", "-N", ZEM_COMPLETION_DRIVERS "/complete.fish", script("fish", "zem.fish")};
    for (const auto& l : lines()) argv.push_back(l);
    Outcome r = runIn(m_dir, argv);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, expected(&Case::fish));
}

}  // namespace
