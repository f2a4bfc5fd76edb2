// Typed leaves: each flag declared and bound in one call by member, a fresh options value per
// run filled from the parsed line, the identifier rule of the first argument, and what the leaf
// prints learnt from its run function's return type.

#include <gtest/gtest.h>

#include "api/leaf.hpp"
#include "capture.hpp"
#include "records/admin.hpp"
#include "records/paging.hpp"

namespace zem::api {
namespace {

// Each member exercises one way a flag or argument can be bound. The initial values double as the
// flags' defaults, so a test can tell an untouched member ("plain", -1) from one that was set, and
// the optionals tell "not given" from "given as false or empty".
struct WidgetSetOptions {
    std::int32_t widgetID = 0;
    std::string name = "plain";
    std::int64_t level = -1;
    std::optional<bool> visible;
    std::optional<std::string> note;
    std::vector<std::int64_t> ids;
    std::vector<std::string> headers;
    TextOrArg title;
    std::string first;
};

// What the last run of the set command received. It outlives the command tree, and a test resets
// it before a run, so an empty value afterwards proves that the run function was not reached.
std::optional<WidgetSetOptions> seen;

void runWidgetSet(Env&, const WidgetSetOptions& options) { seen = options; }

struct WidgetGetOptions {
    std::int32_t widgetID = 0;
};
// Echoes the parsed ID in the record, so the printed output shows that the value went from the
// command line through the options to the printer.
Result<records::unit> runWidgetGet(Env&, const WidgetGetOptions& options) {
    return records::unit{.ID = options.widgetID, .Name = "w", .Type = "t"};
}
// Fails whenever it is run, to show how an error in the returned Result leaves the command. It
// takes no options, so its leaf declares no flags.
Result<void> runWidgetDelete(Env&) { return fail("Widget IDs must be positive", ErrorKind::usage); }
// The test of declared kinds needs just this return type; no test runs the command.
Paged<records::paginatedGroup> runWidgetLs(Env&) { return {}; }
WrittenFile runWidgetDownload(Env&) { return {"widget.png"}; }

struct WidgetCreateOptions {
    std::string name;
    std::string lang;
    std::optional<std::string> bodyFile;
};
void runWidgetCreate(Env&, const WidgetCreateOptions&) {}

// Builds the whole tree anew at each call, because parsing stores given values in the flags. The
// reference to the widget command is used while root still owns the tree.
std::unique_ptr<cli::Command> widgetTree() {
    auto root = std::make_unique<cli::Command>();
    root->use = "zem";
    cli::Command& widget = root->add("widget", "Widgets");
    // The one argument allowed here can serve three members at once: widgetID when its flag is
    // zero or absent, title when its flag is empty, and first in any case.
    leaf(widget, "set [widget-id]", "Set a widget", runWidgetSet, {.args = cli::maximumNArgs(1), .writes = true})
        .flag(&WidgetSetOptions::widgetID, "widget-id", "The ID of the widget", {.orFirstArg = true})
        .flag(&WidgetSetOptions::name, "name", "The name", {.shorthand = "n"})
        .flag(&WidgetSetOptions::level, "level", "The level")
        .flag(&WidgetSetOptions::visible, "visible", "Show it")
        .flag(&WidgetSetOptions::note, "note", "A note", {.deprecated = "use --name"})
        .flag(&WidgetSetOptions::ids, "ids", "Other widgets", {.required = true})
        .flag(&WidgetSetOptions::headers, "headers", "Headers", {.wholeValues = true})
        .flag(&WidgetSetOptions::title, "title", "The title")
        .firstArg(&WidgetSetOptions::first);
    leaf(widget, "get", "Get a widget", runWidgetGet)
        .flag(&WidgetGetOptions::widgetID, "widget-id", "The ID of the widget", {.orFirstArg = true});
    leaf(widget, "delete", "Delete widgets", runWidgetDelete, {.aliases = {"del"}, .writes = true});
    leaf(widget, "ls", "List widgets", runWidgetLs);
    leaf(widget, "download", "Download a widget", runWidgetDownload);
    // The name is both required and part of the body, so --body-file has to lift the first rule
    // and trigger the exclusion. The language is neither, and can stand beside --body-file.
    leaf(widget, "create", "Create a widget", runWidgetCreate, {.writes = true})
        .flag(&WidgetCreateOptions::name, "name", "The name", {.required = true, .body = true})
        .flag(&WidgetCreateOptions::lang, "lang", "The language")
        .stdinBody(&WidgetCreateOptions::bodyFile);
    return root;
}

// Runs `args` on a fresh tree; returns what it printed and the framework's error, if any.
std::pair<testing::Captured, std::optional<std::string>> run(const cli::Args& args) {
    // A new tree per run keeps flags given in an earlier run from counting as given in this one.
    auto root = widgetTree();
    std::optional<std::string> error;
    // Parse errors come back as text through execute, while a Fatal from a leaf passes through
    // here as an exception. Tests of failing leaves therefore catch it around run, and get no
    // captured output.
    auto printed = testing::capture([&] { error = cli::execute(*root, args); });
    return {printed, error};
}

TEST(Leaf, FillsAFreshOptionsValueFromTheFlagsForEachRun) {
    seen.reset();
    // One line covers several forms: --ids=1,2 is split at the comma into two numbers, whereas
    // --headers=a,b stays one value because of wholeValues, and a second --headers appends. The
    // argument 7 stands among the flags.
    auto [printed, error] = run({"widget", "set", "--widget-id=0", "7", "--level=3", "--visible=false", "--ids=1,2",
                                 "--headers=a,b", "--headers=c", "-n", "x"});
    ASSERT_FALSE(error) << *error;
    ASSERT_TRUE(seen);
    EXPECT_EQ(seen->widgetID, 7);  // a zero flag falls back to the argument
    EXPECT_EQ(seen->name, "x");
    EXPECT_EQ(seen->level, 3);
    // Compares with an optional, so this fails both for true and for a flag that was taken as not
    // given.
    EXPECT_EQ(seen->visible, false);
    EXPECT_FALSE(seen->note);
    EXPECT_EQ(seen->ids, (std::vector<std::int64_t>{1, 2}));
    EXPECT_EQ(seen->headers, (std::vector<std::string>{"a,b", "c"}));
    EXPECT_EQ(seen->title.get(), "7");  // the empty flag gives way to the argument
    EXPECT_EQ(seen->first, "7");
    // The run function returns void, so the leaf has nothing to print.
    EXPECT_EQ(printed.out, "");

    // The second run leaves out most of the flags of the first. Anything left over from the first
    // run, such as headers or level 3, would show in the checks below.
    seen.reset();
    std::tie(printed, error) = run({"widget", "set", "--widget-id=9", "--ids=4", "--note=n", "--title=T"});
    ASSERT_FALSE(error) << *error;
    EXPECT_EQ(seen->widgetID, 9);
    EXPECT_EQ(seen->name, "plain");  // the member's initial value is the default
    EXPECT_EQ(seen->level, -1);
    EXPECT_FALSE(seen->visible);
    EXPECT_EQ(seen->note, "n");
    EXPECT_EQ(seen->headers, std::vector<std::string>{});
    EXPECT_EQ(seen->title.get(), "T");
    EXPECT_EQ(seen->first, "");
    // A deprecated flag still stores its value; the warning goes to the error output, so it does
    // not mix with printed records.
    EXPECT_EQ(printed.err, "Flag --note has been deprecated, use --name\n");
}

TEST(Leaf, TheIdentifierRuleRunsBeforeTheRunFunction) {
    // The required --ids is given in each line, so that parsing succeeds and the identifier rule
    // is what fails. 4294967296 is 2^32: cut down to 32 bits it would become 0 and pass for a
    // missing ID, so the range must be checked before narrowing.
    const std::pair<cli::Args, std::string> lines[] = {
        {{"widget", "set", "--ids=1"}, "No widget-id specified"},
        {{"widget", "set", "--ids=1", "x"}, "Cannot parse widget-id"},
        {{"widget", "set", "--ids=1", "--widget-id=4294967296"}, "Cannot parse widget-id"},
    };
    for (const auto& [args, message] : lines) {
        seen.reset();
        try {
            run(args);
            ADD_FAILURE() << message << ": the command must end";
        } catch (const Fatal& f) {
            EXPECT_EQ(f.message, message);
            EXPECT_EQ(f.cause.kind, ErrorKind::usage);
        }
        // Still empty, so the rule ended the command before the run function was called.
        EXPECT_FALSE(seen) << message;
    }
}

TEST(Leaf, DeclaresFlagsAsTheirSpecSays) {
    auto root = widgetTree();
    cli::Command& set = *root->child("widget")->child("set");
    EXPECT_TRUE(set.flags().find("ids")->required);
    EXPECT_TRUE(set.flags().find("headers")->wholeValues);
    EXPECT_EQ(set.flags().find("name")->shorthand, "n");
    EXPECT_EQ(set.flags().find("name")->defaultText, "plain");
    EXPECT_EQ(set.flags().find("level")->defaultText, "-1");
    EXPECT_TRUE(set.flags().find("note")->hidden);
    EXPECT_TRUE(set.writes);
    // A flag that is declared but not bound would be accepted on the command line and its value
    // lost without a word.
    for (const cli::Flag* flag : set.flags().sorted()) EXPECT_TRUE(set.isBound(*flag)) << flag->name;
    // The argument 5 satisfies the identifier rule, which leaves the missing --ids as the reason
    // for the failure. It is a parse error, so run returns it as text and no Fatal is thrown.
    auto [printed, error] = run({"widget", "set", "5"});
    EXPECT_EQ(error, "required flag(s) \"ids\" not set");
}

// A body flag and --body-file are refused together, whichever comes second; the other flags
// go with either, and --body-file makes a required body flag optional.
TEST(Leaf, BodyFlagsAndTheBodyFileExcludeEachOther) {
    const std::string refused = "--body-file gives the whole body, so --name would be dropped: give one of them";
    // The clash is found while the second of the two flags is being set, so the message names that
    // flag and its value: b.json here, x when the order is turned round.
    EXPECT_EQ(run({"widget", "create", "--name=x", "--body-file=b.json"}).second, "invalid argument \"b.json\" for \"--body-file\" flag: " + refused);
    EXPECT_EQ(run({"widget", "create", "--body-file=b.json", "--name=x"}).second, "invalid argument \"x\" for \"--name\" flag: " + refused);
    EXPECT_EQ(run({"widget", "create", "--lang=de", "--body-file=-"}).second, std::nullopt);
    EXPECT_EQ(run({"widget", "create", "--lang=de"}).second, "required flag(s) \"name\" not set");
}

TEST(Leaf, PrintsWhatTheRunFunctionReturnsAndDeclaresItByItsType) {
    auto root = widgetTree();
    cli::Command& widget = *root->child("widget");
    // The kind follows from the return type alone: void and Result<void> both give nothing, a
    // Result around a record gives record, Paged gives list and WrittenFile gives file.
    const std::pair<const char*, cli::PrintsKind> kinds[] = {
        {"set", cli::PrintsKind::nothing}, {"get", cli::PrintsKind::record}, {"delete", cli::PrintsKind::nothing},
        {"ls", cli::PrintsKind::list},     {"download", cli::PrintsKind::file},
    };
    for (const auto& [name, kind] : kinds) {
        // Stops the test before the next line reads through an empty prints.
        ASSERT_TRUE(widget.child(name)->prints) << name;
        EXPECT_EQ(widget.child(name)->prints->kind, kind) << name;
    }
    EXPECT_EQ(widget.child("get")->prints->record.name, "unit");
    EXPECT_EQ(widget.child("ls")->prints->record.name, "group");

    auto [printed, error] = run({"widget", "get", "3"});
    EXPECT_EQ(printed.out, "{\n  \"id\": 3,\n  \"name\": \"w\",\n  \"type\": \"t\"\n}\n");
    try {
        // Goes through the alias, so this also shows that del reaches the delete leaf. The leaf
        // turns the returned error into a Fatal that keeps its message and kind.
        run({"widget", "del"});
        ADD_FAILURE() << "a failed run must end the command";
    } catch (const Fatal& f) {
        EXPECT_EQ(f.message, "Widget IDs must be positive");
        EXPECT_EQ(f.cause.kind, ErrorKind::usage);
    }
}

}  // namespace
}  // namespace zem::api
