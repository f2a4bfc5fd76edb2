// The command tree built for one command line: a line that names a group, or that stays at
// the root, gets only part of the tree, and what it reaches must be what the whole tree has.

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "cmd/root.hpp"

namespace zem {
namespace {

// Everything a command shows of itself and of its descendants: names, aliases, help texts
// (with flags, inherited ones included) and usage texts, depth first.
std::string describeTree(cli::Command& cmd) {
    std::string out = cmd.commandPath() + "\n";
    for (const auto& alias : cmd.aliases) out += "alias " + alias + "\n";
    out += cmd.helpText();
    out += cmd.usageText();
    for (const auto& child : cmd.children()) out += describeTree(*child);
    return out;
}

cli::Command& childOf(cli::Command& root, const std::string& name) {
    cli::Command* c = root.child(name);
    EXPECT_NE(c, nullptr) << name;
    return *c;
}

TEST(CommandTree, EveryGroupBuiltAloneIsTheGroupOfTheWholeTree) {
    auto whole = buildRootCommand();
    std::size_t groups = 0;
    for (const auto& top : whole->children()) {
        if (!top->isGroup()) continue;
        // A group whose family is missing from the whole tree has no commands.
        EXPECT_FALSE(top->children().empty()) << top->name() << " has no commands";
        ++groups;
        const std::string name = top->name();
        const std::string want = describeTree(*top);
        std::vector<cli::Args> lines = {{name},
                                        {name, "ls"},
                                        {"help", name},
                                        {"__complete", name, ""},
                                        {"__complete", name, "ls", "--"},
                                        {"--config", "c.yaml", name, "ls"},
                                        {"--config=c.yaml", name},
                                        {"__complete", "--config", "c.yaml", name, ""}};
        for (const auto& alias : top->aliases) lines.push_back({alias, "x"});
        for (const auto& line : lines) {
            SCOPED_TRACE(testing::PrintToString(line));
            auto part = buildRootCommand(line);
            EXPECT_EQ(describeTree(childOf(*part, name)), want);
            // The root still has every top-level command, in the same order.
            ASSERT_EQ(part->children().size(), whole->children().size());
            for (std::size_t i = 0; i < whole->children().size(); ++i)
                EXPECT_EQ(part->children()[i]->name(), whole->children()[i]->name());
        }
    }
    EXPECT_GT(groups, 20u);
}

TEST(CommandTree, LinesThatStayAtTheRootShowTheSameRoot) {
    auto whole = buildRootCommand();
    const std::string wantHelp = whole->helpText();
    const std::string wantUsage = whole->usageText();
    const cli::Args lines[] = {{},
                               {"--version"},
                               {"-v"},
                               {"--help"},
                               {"-h", "--config=x"},
                               {"--"},
                               {"--config", "x"},
                               {"--config", "x", "--version"},
                               {"--config", "x", "--config=y", "--help"}};
    for (const auto& line : lines) {
        SCOPED_TRACE(testing::PrintToString(line));
        auto part = buildRootCommand(line);
        EXPECT_EQ(part->helpText(), wantHelp);
        EXPECT_EQ(part->usageText(), wantUsage);
        // No family was built for it: that is what keeps --version and --help quick.
        EXPECT_TRUE(childOf(*part, "group").children().empty());
    }
}

// Lines whose command is not plain from the first word get the whole tree.
TEST(CommandTree, OtherLinesGetTheWholeTree) {
    auto whole = buildRootCommand();
    const std::string want = describeTree(*whole);
    const cli::Args lines[] = {{"--config", "--debug", "group", "ls"},
                               {"--confi", "x", "group"},
                               {"--config", "x", "-h", "group"},
                               {"-c", "x", "group", "ls"},
                               {"__complete", "gr"},
                               {"__complete", "order"},
                               {"help"},
                               {"completion", "bash"},
                               {"nosuch", "group"}};
    for (const auto& line : lines) {
        SCOPED_TRACE(testing::PrintToString(line));
        EXPECT_EQ(describeTree(*buildRootCommand(line)), want);
    }
}

}  // namespace
}  // namespace zem
