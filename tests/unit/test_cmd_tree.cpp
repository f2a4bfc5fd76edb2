// The command tree built for one command line: a line that names a group, or that stays at
// the root, gets only part of the tree, and what it reaches must be what the whole tree has.

#include <algorithm>
#include <map>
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

// Every command of the tree under `root`, `root` included.
std::vector<cli::Command*> allCommands(cli::Command& root) {
    std::vector<cli::Command*> out = {&root};
    for (std::size_t i = 0; i < out.size(); ++i)
        for (const auto& child : out[i]->children()) out.push_back(child.get());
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

// Checks the printed keys of `record` and of every record nested in it: a name, keys with
// names, and a nested record for each key of kind record. Returns the number of keys seen.
std::size_t checkRecord(const cli::PrintedRecord& record, const std::string& where, int depth = 0) {
    EXPECT_FALSE(record.name.empty()) << where;
    if (record.keys == nullptr) {
        ADD_FAILURE() << where << ": a record without keys";
        return 0;
    }
    std::size_t seen = 0;
    for (const cli::PrintedKey& key : record.keys()) {
        ++seen;
        EXPECT_FALSE(key.name.empty()) << where;
        if (key.kind != cli::ValueKind::record) continue;
        // Records do not nest themselves; a deep tree would be a cycle.
        if (depth > 8) {
            ADD_FAILURE() << where << "." << key.name << ": records nested too deep";
            continue;
        }
        seen += checkRecord(key.record, where + "." + std::string(key.name), depth + 1);
    }
    EXPECT_GT(seen, 0u) << where;
    return seen;
}

// Every command that runs something says what it prints, so output options can be checked
// before a request is sent; a record or list names its record and its keys.
TEST(CommandTree, EveryLeafDeclaresWhatItPrints) {
    auto whole = buildRootCommand();
    std::size_t leaves = 0, records = 0;
    for (cli::Command* cmd : allCommands(*whole)) {
        if (cmd->isGroup()) {
            EXPECT_FALSE(cmd->prints.has_value()) << cmd->commandPath() << ": a group prints its help";
            continue;
        }
        ++leaves;
        SCOPED_TRACE(cmd->commandPath());
        ASSERT_TRUE(cmd->prints.has_value()) << "no declaration of what it prints";
        const cli::Prints& prints = *cmd->prints;
        if (prints.kind == cli::PrintsKind::record || prints.kind == cli::PrintsKind::list) {
            ++records;
            checkRecord(prints.record, std::string(prints.record.name));
        } else {
            EXPECT_TRUE(prints.record.name.empty());
            EXPECT_EQ(prints.record.keys, nullptr);
        }
    }
    EXPECT_GT(leaves, 100u);
    EXPECT_GT(records, 60u);
}

// Every flag a leaf declares reaches its handler through a binding, checked by type when the
// tree was built, and a flag a group declares for its leaves (--lang) reaches at least one of
// them; the only flags left unbound are those the framework itself reads through the flag it
// declared: --help, --version, the root's own flags and the headed output and run flags.
TEST(CommandTree, EveryFlagOfEveryLeafIsBoundOrReadByTheFramework) {
    auto whole = buildRootCommand();
    const auto readByFramework = [&](const cli::Flag& flag) {
        return flag.name == "help" || flag.name == "version" || !flag.heading.empty() ||
               whole->persistentFlags().find(flag.name) == &flag;
    };
    std::size_t leaves = 0, bound = 0;
    std::map<const cli::Flag*, std::string> groupFlagsUnread;  // a group's flag: the group
    for (cli::Command* cmd : allCommands(*whole)) {
        if (cmd->isGroup()) {
            for (const cli::Flag* flag : cmd->persistentFlags().sorted())
                if (!readByFramework(*flag)) groupFlagsUnread.emplace(flag, cmd->commandPath());
            continue;
        }
        ++leaves;
        SCOPED_TRACE(cmd->commandPath());
        cmd->ensureFrameworkFlags();
        std::vector<cli::Flag*> offered = cmd->localFlags();
        for (cli::Flag* flag : cmd->inheritedFlags()) offered.push_back(flag);
        for (const cli::Flag* flag : offered) {
            if (readByFramework(*flag)) {
                EXPECT_FALSE(cmd->isBound(*flag)) << "--" << flag->name << " is the framework's";
                continue;
            }
            const bool own = cmd->flags().find(flag->name) == flag || cmd->persistentFlags().find(flag->name) == flag;
            if (cmd->isBound(*flag)) {
                ++bound;
                groupFlagsUnread.erase(flag);
            } else {
                EXPECT_FALSE(own) << "--" << flag->name << " reaches no handler";
            }
        }
    }
    for (const auto& [flag, group] : groupFlagsUnread)
        ADD_FAILURE() << group << ": --" << flag->name << " reaches none of the group's commands";
    EXPECT_GT(leaves, 100u);
    EXPECT_GT(bound, 300u);
}

// --dry-run is a flag of exactly the leaves that declared they write (a write from any other
// leaf aborts the run, so every end-to-end case of a write proves its leaf's declaration); a
// leaf whose name says it changes something is one of them, a listing or reading leaf is not.
TEST(CommandTree, ExactlyTheLeavesThatWriteTakeDryRun) {
    const std::vector<std::string> changing = {"create", "update", "delete", "publish", "archive", "unarchive",
                                               "upload", "lock", "reopen", "replace", "replace-image", "copy",
                                               "duplicate", "login", "visible", "refresh", "push-instruction"};
    const std::vector<std::string> reading = {"ls", "get", "history", "ping", "schema", "path", "view"};
    const std::vector<std::string> assigning = {"add", "remove"};  // a parent whose leaves attach or detach
    auto whole = buildRootCommand();
    std::size_t writing = 0;
    for (cli::Command* cmd : allCommands(*whole)) {
        if (cmd->isGroup()) continue;
        SCOPED_TRACE(cmd->commandPath());
        const cli::Flag* flag = cmd->flags().find("dry-run");
        EXPECT_EQ(flag != nullptr, cmd->writes);
        if (flag) {
            ++writing;
            EXPECT_EQ(flag->heading, "Run");
            EXPECT_EQ(flag->type, cli::FlagType::boolean);
        }
        const std::string name = cmd->name();
        const std::string parent = cmd->parent() ? cmd->parent()->name() : "";
        if (std::find(changing.begin(), changing.end(), name) != changing.end() ||
            std::find(assigning.begin(), assigning.end(), parent) != assigning.end()) {
            EXPECT_TRUE(cmd->writes) << "changes something but takes no --dry-run";
        }
        if (std::find(reading.begin(), reading.end(), name) != reading.end() && parent != "add") {
            EXPECT_FALSE(cmd->writes) << "only reads";
        }
    }
    EXPECT_GT(writing, 60u);
}

// A few declarations, checked against what the commands print.
TEST(CommandTree, DeclarationsNameTheRecordsTheCommandsPrint) {
    auto whole = buildRootCommand();
    struct Case {
        cli::Args path;
        cli::PrintsKind kind;
        std::string record;
    };
    const Case cases[] = {
        {{"unit", "ls"}, cli::PrintsKind::list, "unit"},
        {{"unit", "get"}, cli::PrintsKind::record, "unit"},
        {{"unit", "delete"}, cli::PrintsKind::nothing, ""},
        {{"order", "ls"}, cli::PrintsKind::list, "order"},
        {{"progress", "generate-report-pdf"}, cli::PrintsKind::file, ""},
        {{"image-feedback", "download"}, cli::PrintsKind::file, ""},
        {{"ping"}, cli::PrintsKind::record, "pingOutput"},
        {{"api"}, cli::PrintsKind::raw, ""},
        {{"completion", "bash"}, cli::PrintsKind::text, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.path));
        cli::Command* cmd = whole.get();
        for (const auto& word : c.path) cmd = cmd->child(word);
        ASSERT_NE(cmd, nullptr);
        ASSERT_TRUE(cmd->prints.has_value());
        EXPECT_EQ(cmd->prints->kind, c.kind);
        EXPECT_EQ(cmd->prints->record.name, c.record);
    }
}

}  // namespace
}  // namespace zem
