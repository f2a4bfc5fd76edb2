#include <gtest/gtest.h>

#include "capture.hpp"
#include "cli/command.hpp"

namespace zem::cli {
namespace {

// A tree with what completion must tell apart: aliases, a hidden command, file flags marked at
// registration and by name, a deprecated and a hidden flag, shorthands, and a persistent flag.
struct Tree {
    Command root;

    Tree() {
        root.use = "app";
        root.version = "1.0";
        root.persistentFlags().addText("config", "", "", "Config file");
        root.markFilename("config");
        auto& media = root.add("media", "Interact with media");
        media.aliases = {"m"};
        media.persistentFlags().addText("lang", "l", "", "Language");
        auto& create = media.add("create", "Create media\nwith a second line", [](Command&, const Args&) {});
        create.aliases = {"new"};
        create.flags().addText("file", "f", "", "File to upload\t(required)");
        create.flags().addText("filepath", "", "", "Download filepath");
        create.flags().addText("report-path", "", "", "Where the report goes");
        create.flags().addText("name", "n", "", "Name of the media");
        create.flags().addBool("all", "a", false, "All");
        create.flags().addInt("old-id", "", 0, "Old");
        create.markDeprecated("old-id", "use --id instead");
        create.flags().addBool("secret", "", false, "Secret").hidden = true;
        auto& ls = media.add("ls", "List media", [](Command&, const Args&) {});
        ls.flags().addText("archived", "", "exclude", "Archived ones");
        ls.markChoices("archived", {"include", "exclude", "only"});
        ls.flags().addTextList("states", "s", "States");
        ls.markChoices("states", {"new", "active", "archived", "in-edit"});
        ls.flags().addIntList("ids", "", "Ids");
        create.flags().addText("pick", "", "", "Keys to keep").valueCandidates = [](const Command&) {
            return std::vector<ValueCandidate>{{"id", "integer"}, {"name", "string"}, {"notes", "string or null"}};
        };
        media.add("purge", "Purge media", [](Command&, const Args&) {}).hidden = true;
        root.add("member", "Interact with members");
        addFrameworkCommands(root);
    }

    std::string complete(Args words) {
        words.insert(words.begin(), "__complete");
        return testing::capture([&] { EXPECT_EQ(execute(root, words), std::nullopt); }).out;
    }
};

TEST(Completion, RequestAnswersCandidatesWithHelpAndADirective) {
    struct Case {
        Args words;
        std::string want;
    };
    const Case cases[] = {
        // Commands, with their short help (first line only); hidden ones are never offered.
        {{"me"}, "media\tInteract with media\nmember\tInteract with members\n:0\n"},
        {{""}, "completion\tGenerate the autocompletion script for the specified shell\n"
               "help\tHelp about any command\nmedia\tInteract with media\nmember\tInteract with members\n:0\n"},
        {{"media", ""}, "create\tCreate media\nls\tList media\n:0\n"},
        {{"media", "p"}, ":0\n"},
        // Aliases lead to their command, also after flags and their values.
        {{"m", "new", "--na"}, "--name\tName of the media\n:0\n"},
        {{"--config", "x.yaml", "m", "-l", "de", "c"}, "create\tCreate media\n:0\n"},
        // Flags: own and inherited, sorted; no hidden or deprecated ones; tabs kept off the line.
        {{"media", "create", "-"},
         "--all\tAll\n--config\tConfig file\n--file\tFile to upload (required)\n--filepath\tDownload filepath\n"
         "--help\thelp for create\n--lang\tLanguage\n--name\tName of the media\n--pick\tKeys to keep\n"
         "--report-path\tWhere the report goes\n:0\n"},
        {{"media", "create", "--o"}, ":0\n"},
        {{"media", "create", "--s"}, ":0\n"},
        // Values: file names for flags that take a file (marked, or named like one), else nothing.
        {{"media", "create", "--file", ""}, ":1\n"},
        {{"media", "create", "-f", "rep"}, ":1\n"},
        {{"media", "create", "-af", "rep"}, ":1\n"},
        {{"media", "create", "--file=rep"}, ":1\n"},
        {{"media", "create", "--filepath="}, ":1\n"},
        {{"media", "create", "--report-path="}, ":1\n"},
        {{"media", "create", "--config="}, ":1\n"},
        {{"media", "create", "--name="}, ":0\n"},
        {{"media", "create", "--name", ""}, ":0\n"},
        {{"media", "create", "-n", "x"}, ":0\n"},
        {{"media", "create", "--nosuch=x"}, ":0\n"},
        // Flags with fixed values offer those that start with what is typed, after a blank or "=";
        // a list flag's last element is completed, and the elements before it are not offered again.
        {{"media", "ls", "--archived", ""}, "exclude\ninclude\nonly\n:0\n"},
        {{"media", "ls", "--archived", "in"}, "include\n:0\n"},
        {{"media", "ls", "--archived", "x"}, ":0\n"},
        {{"media", "ls", "--archived="}, "exclude\ninclude\nonly\n:0\n"},
        {{"media", "ls", "--archived=o"}, "only\n:0\n"},
        {{"media", "ls", "--states", "a"}, "active\narchived\n:0\n"},
        {{"media", "ls", "-s", "new,a"}, "new,active\nnew,archived\n:0\n"},
        {{"media", "ls", "--states=active,"}, "active,archived\nactive,in-edit\nactive,new\n:0\n"},
        {{"media", "ls", "--states=new,active,ar"}, "new,active,archived\n:0\n"},
        {{"media", "ls", "--states=active,new,"}, "active,new,archived\nactive,new,in-edit\n:0\n"},
        {{"media", "ls", "--ids", ""}, ":0\n"},
        {{"media", "ls", "--archived=exclude", "--st"}, "--states\tStates\n:0\n"},
        // Values a flag offers, with the words that describe them; a list is completed name by name.
        {{"media", "create", "--pick=n"}, "name\tstring\nnotes\tstring or null\n:0\n"},
        {{"media", "create", "--pick=id,n"}, "id,name\tstring\nid,notes\tstring or null\n:0\n"},
        {{"media", "create", "--pick", ""}, "id\tinteger\nname\tstring\nnotes\tstring or null\n:0\n"},
        {{"media", "create", "--pick=x"}, ":0\n"},
        // After a boolean flag, or once a flag value is complete, no value is awaited.
        {{"media", "create", "--all", "--na"}, "--name\tName of the media\n:0\n"},
        {{"media", "create", "--file=a", "--na"}, "--name\tName of the media\n:0\n"},
        // Arguments: nothing to offer after a leaf, after an unknown word, or after "--".
        {{"media", "create", ""}, ":0\n"},
        {{"nosuch", "m"}, ":0\n"},
        {{"media", "create", "--", "--f"}, ":0\n"},
        // `help` completes command paths.
        {{"help", "media", "c"}, "create\tCreate media\n:0\n"},
        {{"help", "m", "l"}, "ls\tList media\n:0\n"},
    };
    for (const auto& c : cases) {
        std::string line;
        for (const auto& w : c.words) line += "[" + w + "]";
        SCOPED_TRACE(line);
        Tree tree;
        EXPECT_EQ(tree.complete(c.words), c.want);
    }
}

}  // namespace
}  // namespace zem::cli
