/*
 * Exercises the command tree end to end: argument lists go through execute and the tests check the
 * returned error, the captured output and what reached the handler. Apart from the death test, the
 * tests build a Tree, may adjust its flags, rules or hooks, and then call run, which yields
 * nullopt on success or the error text. Together they pin an order: preflight, initialiser,
 * argument rules, required flags, handler, with help and version answered before the initialiser.
 * The death test uses a tree of its own, because wrong flag or command names end the process
 * instead of returning an error.
 */
#include "cli/command.hpp"

#include <gtest/gtest.h>

#include "capture.hpp"

namespace zem::cli {
namespace {

using zem::testing::capture;
using zem::testing::Captured;

// The values the leaf of the small tree below binds its flags to.
struct DoOptions {
    // The starting values differ on purpose from the flag defaults registered in Tree (0, "" and
    // false). A test that expects id 0 or name "" therefore fails if binding never wrote the
    // field, since -1 or "unset" would remain.
    std::int64_t id = -1;
    std::string name = "unset";
    bool all = true;
    bool yes = true;
    std::vector<std::int64_t> ids;
    std::vector<std::string> states;
    std::vector<std::string> header;
    std::int64_t old = -1;
    std::string lang = "unset";
    std::string config = "unset";
};

// A small tree: root (persistent --config) > thing (persistent --lang/-l) > do.
struct Tree {
    // The leaf pointer refers to a command inside this tree, and the handler captures this, so a
    // Tree has to stay where it was constructed.
    Command root;
    Command* leaf = nullptr;
    DoOptions* got = nullptr;  // what the leaf's handler was given
    Args seen;
    // Set by the handler and not cleared by run. A test that runs the same tree again and expects
    // false has to reset it first.
    bool ran = false;

    // Order matters here: a flag must be registered before markDeprecated or bind names it,
    // because an unknown name is a programming error that ends the process. handleWith must also
    // come before the binds, as it supplies the options object they write into.
    Tree() {
        root.use = "app";
        root.version = "1.0";
        root.persistentFlags().addText("config", "", "", "Config file");
        auto& thing = root.add("thing", "Things");
        thing.persistentFlags().addText("lang", "l", "", "Language");
        leaf = &thing.add("do [id]", "Do it");
        auto& f = leaf->flags();
        f.addInt("id", "i", 0, "The id");
        f.addText("name", "n", "", "The name");
        f.addBool("all", "a", false, "All");
        f.addBool("yes", "y", false, "Yes");
        f.addIntList("ids", "", "Ids");
        f.addTextList("states", "s", "States");
        f.addTextList("header", "", "Header").wholeValues = true;
        f.addInt("old", "", 0, "Old");
        leaf->markDeprecated("old", "use --id instead");
        // handleWith returns a reference to the options it keeps for the handler. The lambda
        // ignores its options parameter because tests read the same values through got; the
        // positional arguments are copied into seen.
        got = &leaf->handleWith<DoOptions>([this](const DoOptions&, const Args& a) {
            ran = true;
            seen = a;
        });
        leaf->bind("id", got->id);
        leaf->bind("name", got->name);
        leaf->bind("all", got->all);
        leaf->bind("yes", got->yes);
        leaf->bind("ids", got->ids);
        leaf->bind("states", got->states);
        leaf->bind("header", got->header);
        leaf->bind("old", got->old);
        // lang and config are not the leaf's own flags. Binding them works because lookup also
        // covers the persistent flags of the parents, here thing and root.
        leaf->bind("lang", got->lang);
        leaf->bind("config", got->config);
    }

    // Executes the tree on the given words, without a program name in front. The result is
    // assigned inside the lambda because capture itself returns the output written meanwhile,
    // which replaces last on each call.
    std::optional<std::string> run(Args args) {
        std::optional<std::string> result;
        last = capture([&] { result = execute(root, args); });
        return result;
    }
    Captured last;
};

// Each case lists the words, the four bound values expected afterwards and the positional
// arguments left for the handler.
TEST(Flags, ParseTheUsualForms) {
    struct Case {
        Args args;
        std::int64_t id;
        std::string name;
        bool all;
        bool yes;
        Args positional;
    };
    // A text flag takes the next word even if it looks like a flag, so --name --all gives the name
    // "--all". In -an bob 7, a is boolean, so n follows in the same word and takes bob, leaving 7
    // positional. In --config do thing -n thing do thing, the first do and the second thing are
    // flag values; the command path is thing do and the last thing is its argument. Leading zeros
    // do not mean octal: 010 is 10.
    const Case cases[] = {
        {{"thing", "do", "--id=5"}, 5, "", false, false, {}},
        {{"thing", "do", "--id", "5"}, 5, "", false, false, {}},
        {{"thing", "do", "-i", "5"}, 5, "", false, false, {}},
        {{"thing", "do", "-i5"}, 5, "", false, false, {}},
        {{"thing", "do", "-i=5"}, 5, "", false, false, {}},
        {{"thing", "do", "--id=-3"}, -3, "", false, false, {}},
        {{"thing", "do", "--id=+7"}, 7, "", false, false, {}},
        {{"thing", "do", "--id=-9223372036854775808"}, INT64_MIN, "", false, false, {}},
        {{"thing", "do", "--id=9223372036854775807"}, INT64_MAX, "", false, false, {}},
        {{"thing", "do", "--id=010"}, 10, "", false, false, {}},
        {{"thing", "do", "--id=0123"}, 123, "", false, false, {}},
        {{"thing", "do", "-i", "00000000000000000000000042"}, 42, "", false, false, {}},
        {{"thing", "do", "--name", "--all"}, 0, "--all", false, false, {}},
        {{"thing", "do", "-ay", "x"}, 0, "", true, true, {"x"}},
        {{"thing", "do", "--all=false", "--yes"}, 0, "", false, true, {}},
        {{"thing", "do", "-an", "bob", "7"}, 0, "bob", true, false, {"7"}},
        {{"--config", "c.yaml", "thing", "--id", "2", "do", "a"}, 2, "", false, false, {"a"}},
        {{"thing", "do", "--", "--id=5", "-a"}, 0, "", false, false, {"--id=5", "-a"}},
        {{"--config", "do", "thing", "-n", "thing", "do", "thing"}, 0, "thing", false, false, {"thing"}},
        {{"thing", "do", "-", "x"}, 0, "", false, false, {"-", "x"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.args));
        // A fresh tree for each case keeps ran and seen from an earlier case from satisfying the
        // checks.
        Tree t;
        EXPECT_EQ(t.run(c.args), std::nullopt) << t.last.err;
        EXPECT_TRUE(t.ran);
        EXPECT_EQ(t.got->id, c.id);
        EXPECT_EQ(t.got->name, c.name);
        EXPECT_EQ(t.got->all, c.all);
        EXPECT_EQ(t.got->yes, c.yes);
        EXPECT_EQ(t.seen, c.positional);
    }
}

// Repeated list flags append in the order given: --ids=1,2 and then --ids 3 yield 1, 2, 3. Text
// lists are split like a CSV line, so the quoted "a,b" stays one element and its quotes are
// dropped.
TEST(Flags, ListsSplitQuoteAndAppend) {
    Tree t;
    ASSERT_EQ(t.run({"thing", "do", "--ids=1,2", "--ids", "3", "-s", "\"in-progress\",\"a,b\"", "--states=c"}),
              std::nullopt)
        << t.last.err;
    EXPECT_EQ(t.got->ids, (std::vector<std::int64_t>{1, 2, 3}));
    EXPECT_EQ(t.got->states, (std::vector<std::string>{"in-progress", "a,b", "c"}));
    // changed records that a flag was given on the command line, which its value alone cannot
    // tell.
    EXPECT_TRUE(t.leaf->lookupFlag("ids")->changed);
    EXPECT_FALSE(t.leaf->lookupFlag("id")->changed);
}

// A list of whole values takes each value as typed: commas, quotes and empty values included.
TEST(Flags, WholeValuesAreNeverSplit) {
    Tree t;
    ASSERT_EQ(t.run({"thing", "do", "--header", "Accept: a, b", "--header=\"q\",x", "--header", ""}), std::nullopt)
        << t.last.err;
    // Three occurrences give exactly three elements. The second keeps its quote characters and its
    // comma, and the empty one is kept as an element.
    EXPECT_EQ(t.got->header, (std::vector<std::string>{"Accept: a, b", "\"q\",x", ""}));
}

// Both flags are given after the leaf's name although they were registered on its parents, one on
// thing by shorthand and one on root by long name.
TEST(Flags, PersistentFlagsAreInherited) {
    Tree t;
    ASSERT_EQ(t.run({"thing", "do", "-l", "de", "--config=x"}), std::nullopt) << t.last.err;
    EXPECT_EQ(t.got->lang, "de");
    EXPECT_EQ(t.got->config, "x");
}

TEST(Flags, ALocalFlagHidesTheInheritedShorthandOfItsName) {
    Tree t;
    // thing already has a persistent lang with shorthand l. The new command registers its own lang
    // without a shorthand, so the two share a name but not a letter.
    auto& create = t.root.at("thing").add("create", "Create", [](Command&, const Args&) {});
    create.flags().addText("lang", "", "", "Language of the new thing");
    std::string lang;
    // The binding refers to this local variable and writes it during the run, so the variable has
    // to outlive the run call.
    create.bind("lang", lang);
    ASSERT_EQ(t.run({"thing", "create", "--lang=de"}), std::nullopt) << t.last.err;
    EXPECT_EQ(lang, "de");
    // Compares addresses: lookup must return the command's own flag object, not the inherited one.
    EXPECT_EQ(create.lookupFlag("lang"), create.flags().find("lang"));
    // Hiding works by name and takes the shorthand along. If -l still reached the inherited flag,
    // fr would be stored where this command does not read it.
    EXPECT_EQ(t.run({"thing", "create", "-l", "fr"}), "unknown shorthand flag: 'l' in -l");
}

TEST(Flags, DeprecatedFlagWarnsBeforeTheHandlerAndIsHidden) {
    Tree t;
    ASSERT_EQ(t.run({"thing", "do", "--old=4"}), std::nullopt);
    // Compares the whole error output, so the notice must be the sole thing written there. The run
    // still succeeds and the value 4 is stored.
    EXPECT_EQ(t.last.err, "Flag --old has been deprecated, use --id instead\n");
    EXPECT_EQ(t.got->old, 4);
    EXPECT_EQ(t.leaf->helpText().find("--old"), std::string::npos);
}

// A value that cannot be parsed stops the run before the handler, with a message that quotes both
// the value and the flag.
TEST(Flags, BadValuesNameTheFlag) {
    struct Case {
        Args args;
        std::string message;
    };
    // The flag is shown with its shorthand if it has one, as in "-i, --id", else as "--ids" alone.
    // The range cases lie one step outside the 64-bit limits: 9223372036854775808 is the maximum
    // plus one. A list error quotes the whole value and then the failing element, so 1,0x2 blames
    // 0x2. In -ax the a is accepted as a boolean, and the error names x with the full word.
    const Case cases[] = {
        {{"thing", "do", "-i", "x"}, "invalid argument \"x\" for \"-i, --id\" flag: not a decimal integer"},
        {{"thing", "do", "--id=99999999999999999999"},
         "invalid argument \"99999999999999999999\" for \"-i, --id\" flag: out of range"},
        {{"thing", "do", "--id=9223372036854775808"},
         "invalid argument \"9223372036854775808\" for \"-i, --id\" flag: out of range"},
        {{"thing", "do", "--id=-9223372036854775809"},
         "invalid argument \"-9223372036854775809\" for \"-i, --id\" flag: out of range"},
        {{"thing", "do", "--id=0x1f"}, "invalid argument \"0x1f\" for \"-i, --id\" flag: not a decimal integer"},
        {{"thing", "do", "--id=0o17"}, "invalid argument \"0o17\" for \"-i, --id\" flag: not a decimal integer"},
        {{"thing", "do", "--id=0b101"}, "invalid argument \"0b101\" for \"-i, --id\" flag: not a decimal integer"},
        {{"thing", "do", "--id=1_000"}, "invalid argument \"1_000\" for \"-i, --id\" flag: not a decimal integer"},
        {{"thing", "do", "--id=0_1_000"}, "invalid argument \"0_1_000\" for \"-i, --id\" flag: not a decimal integer"},
        {{"thing", "do", "--id=1.0"}, "invalid argument \"1.0\" for \"-i, --id\" flag: not a decimal integer"},
        {{"thing", "do", "--id=1e3"}, "invalid argument \"1e3\" for \"-i, --id\" flag: not a decimal integer"},
        {{"thing", "do", "--id= 5"}, "invalid argument \" 5\" for \"-i, --id\" flag: not a decimal integer"},
        {{"thing", "do", "--id=5 "}, "invalid argument \"5 \" for \"-i, --id\" flag: not a decimal integer"},
        {{"thing", "do", "--id=-"}, "invalid argument \"-\" for \"-i, --id\" flag: not a decimal integer"},
        {{"thing", "do", "--id=+-5"}, "invalid argument \"+-5\" for \"-i, --id\" flag: not a decimal integer"},
        {{"thing", "do", "--id="}, "invalid argument \"\" for \"-i, --id\" flag: not a decimal integer"},
        {{"thing", "do", "--all=maybe"}, "invalid argument \"maybe\" for \"-a, --all\" flag: not true or false"},
        {{"thing", "do", "--all=yes"}, "invalid argument \"yes\" for \"-a, --all\" flag: not true or false"},
        {{"thing", "do", "--ids="}, "invalid argument \"\" for \"--ids\" flag: element \"\" is not a decimal integer"},
        {{"thing", "do", "--ids=1,0x2"},
         "invalid argument \"1,0x2\" for \"--ids\" flag: element \"0x2\" is not a decimal integer"},
        {{"thing", "do", "--ids=1,99999999999999999999"},
         "invalid argument \"1,99999999999999999999\" for \"--ids\" flag: element \"99999999999999999999\" is out "
         "of range"},
        {{"thing", "do", "-s", "a\"b"},
         "invalid argument \"a\\\"b\" for \"-s, --states\" flag: parse error on line 1, column 2: bare \" in "
         "non-quoted-field"},
        {{"thing", "do", "-i"}, "flag needs an argument: 'i' in -i"},
        {{"thing", "do", "-ax"}, "unknown shorthand flag: 'x' in -ax"},
        {{"thing", "do", "---x"}, "bad flag syntax: ---x"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message);
        Tree t;
        EXPECT_EQ(t.run(c.args), c.message);
        EXPECT_FALSE(t.ran);
        // Checks just the beginning, since the list of flags follows the usage line. The usage
        // path is that of the leaf, not of the root.
        EXPECT_TRUE(t.last.err.starts_with("Error: " + c.message + "\nUsage:\n  app thing do [id] [flags]\n"))
            << t.last.err;
    }
}

// Runs one tree several times, adding up initialiser calls in order to show that failing runs
// reach the initialiser too.
TEST(Command, ArgumentRulesAndRequiredFlagsRunAfterTheInitialiser) {
    Tree t;
    std::vector<std::string> order;
    t.root.addInitializer([&](Command&) { order.push_back("init"); });
    t.leaf->args = maximumNArgs(1);
    t.leaf->markRequired("name");
    t.leaf->markRequired("ids");
    // This call also lacks both required flags, yet the error is about the count: argument rules
    // are checked first.
    EXPECT_EQ(t.run({"thing", "do", "1", "2"}), "accepts at most 1 arg(s), received 2");
    EXPECT_EQ(order.size(), 1u);
    // The names come sorted, neither in the order they were marked (name, ids) nor in the order
    // the flags were registered.
    EXPECT_EQ(t.run({"thing", "do", "1"}), "required flag(s) \"ids\", \"name\" not set");
    // Required means given, not filled in: --name= with an empty value satisfies the rule.
    EXPECT_EQ(t.run({"thing", "do", "--name=", "--ids=0"}), std::nullopt);
    EXPECT_TRUE(t.ran);
    EXPECT_EQ(order.size(), 3u);
    // A rule can be called directly with a command and arguments. It returns the error text, and
    // the command supplies the path for messages such as the next one.
    EXPECT_EQ(exactArgs(1)(*t.leaf, {}), "accepts 1 arg(s), received 0");
    EXPECT_EQ(noArgs()(*t.leaf, {"x"}), "unknown command \"x\" for \"app thing do\"");
}

// The initialiser must stay untouched for requests that merely print something, and the flag
// checked at the end covers all the runs above it.
TEST(Command, HelpAndVersionStopBeforeTheInitialiser) {
    Tree t;
    bool initialised = false;
    t.root.addInitializer([&](Command&) { initialised = true; });
    EXPECT_EQ(t.run({"thing", "do", "--help"}), std::nullopt);
    EXPECT_TRUE(t.last.out.starts_with("Do it\n\nUsage:\n  app thing do [id] [flags]\n\nFlags:\n")) << t.last.out;
    EXPECT_EQ(t.run({"-v"}), std::nullopt);
    EXPECT_EQ(t.last.out, "app version 1.0\n");
    // A group called without a further word prints its help and counts as success.
    EXPECT_EQ(t.run({"thing"}), std::nullopt);
    EXPECT_TRUE(t.last.out.starts_with("Things\n\nUsage:\n  app thing [command]\n")) << t.last.out;
    EXPECT_FALSE(t.ran);
    EXPECT_FALSE(initialised);
    // The version flag belongs to the root alone, so a leaf rejects it like any unknown flag.
    EXPECT_EQ(t.run({"thing", "do", "--version"}), "unknown flag: --version");
}

TEST(Command, HelpIndentsTheFurtherLinesOfAFlagsUsageToItsColumn) {
    Tree t;
    t.leaf->flags().addText("state", "", "", "The future state.\nFrom <a> to <b>.\nFrom <b> to <c>.");
    // The default is appended after the last line of a usage text, so it lands behind "fast or
    // slow" and not behind "Mode:".
    t.leaf->flags().addText("mode", "m", "fast", "Mode:\nfast or slow");
    // Registered on the parent, so the leaf lists it under Global Flags. The widest entry there, "
    // --config string", has 21 characters; with three blanks of spacing the texts start in column
    // 24, not 25.
    t.root.child("thing")->persistentFlags().addText("zone", "", "", "Zone\nof the thing");
    EXPECT_EQ(t.run({"thing", "do", "--help"}), std::nullopt);
    const std::string& out = t.last.out;
    // The widest flag line is "  -s, --states strings", so usage texts start in column 25.
    EXPECT_NE(out.find("\n  -m, --mode string      Mode:\n"
                       "                         fast or slow (default \"fast\")\n"),
              std::string::npos)
        << out;
    EXPECT_NE(out.find("\n      --state string     The future state.\n"
                       "                         From <a> to <b>.\n"
                       "                         From <b> to <c>.\n"
                       "  -s, --states strings   States\n"),
              std::string::npos)
        << out;
    // Inherited flags are laid out in a column of their own.
    EXPECT_NE(out.find("\nGlobal Flags:\n      --config string   Config file\n"
                       "  -l, --lang string     Language\n"
                       "      --zone string     Zone\n"
                       "                        of the thing\n"),
              std::string::npos)
        << out;
}

TEST(Command, AGroupGivenAWordThatNamesNoCommandFails) {
    Tree t;
    bool initialised = false;
    t.root.addInitializer([&](Command&) { initialised = true; });
    // The hidden command is one letter away from the word "secre" tried below, so it would be
    // suggested if hidden commands were not left out.
    t.root.child("thing")->add("secret", "Hidden", [](Command&, const Args&) {}).hidden = true;
    const std::string near = "unknown command \"dp\" for \"app thing\"\n\nDid you mean this?\n\tdo\n";
    // The flag and its value de are skipped when looking for the command word, so dp is the word
    // reported. It is close enough to do to bring a suggestion.
    EXPECT_EQ(t.run({"thing", "-l", "de", "dp"}), near);
    EXPECT_EQ(t.last.err, "Error: " + near + "\nRun 'app thing --help' for usage.\n");
    EXPECT_EQ(t.last.out, "");
    EXPECT_EQ(t.run({"thing", "secre"}), "unknown command \"secre\" for \"app thing\"");
    // An unknown word wins over --help: the run fails and prints no help.
    EXPECT_EQ(t.run({"thing", "--help", "xyzzy"}), "unknown command \"xyzzy\" for \"app thing\"");
    EXPECT_EQ(t.last.out, "");
    // These two checks have to come before the next run, which succeeds and therefore sets both
    // flags.
    EXPECT_FALSE(t.ran);
    EXPECT_FALSE(initialised);
    // A leaf's own argument is no command word.
    EXPECT_EQ(t.run({"thing", "do", "dp"}), std::nullopt);
    // dp failed above as a word after the group, but after the leaf it is passed through as a
    // plain argument.
    EXPECT_EQ(t.seen, Args{"dp"});
}

TEST(Flags, AnOptionalValueMayBeLeftOut) {
    struct Case {
        Args args;
        std::string value;
        Args positional;
    };
    const Case cases[] = {
        {{"thing", "do", "--pick"}, "", {}},                 // last word
        {{"thing", "do", "--pick", "--all"}, "", {}},        // before another flag
        {{"thing", "do", "--pick="}, "", {}},
        {{"thing", "do", "--pick", "a,b"}, "a,b", {}},       // the next word is its value
        {{"thing", "do", "--pick=a", "7"}, "a", {"7"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args.back());
        Tree t;
        // Registered on the root after the tree was built and still accepted behind the leaf,
        // because inherited flags are found at run time.
        Flag& pick = t.root.persistentFlags().addText("pick", "", "", "Pick");
        pick.optionalValue = true;
        EXPECT_EQ(t.run(c.args), std::nullopt) << t.last.err;
        // A bare --pick leaves the text empty, just as if the flag were absent, so changed is what
        // tells the two apart.
        EXPECT_TRUE(pick.changed);
        EXPECT_EQ(pick.textValue, c.value);
        EXPECT_EQ(t.seen, c.positional);
    }
    Tree t;
    // The contrast: without optionalValue, a text flag as the last word is an error.
    EXPECT_EQ(t.run({"thing", "do", "--name"}), "flag needs an argument: --name");
}

TEST(Command, FlagsUnderAHeadingFollowTheGlobalFlagsOnLeavesThatPrintJSON) {
    Tree t;
    // The heading takes the flag out of the Global Flags list, and help prints it as "Output
    // Flags:".
    t.root.persistentFlags().addBool("shape", "", false, "Shape the output").heading = "Output";
    t.leaf->prints = Prints{PrintsKind::record, {}};
    ASSERT_EQ(t.run({"thing", "do", "--help"}), std::nullopt);
    // A reference into the captured output, which the next run replaces. All checks on this help
    // text must therefore come before that run.
    const std::string& help = t.last.out;
    const auto global = help.find("Global Flags:\n");
    const auto output = help.find("\n\nOutput Flags:\n      --shape   Shape the output\n");
    ASSERT_NE(global, std::string::npos) << help;
    ASSERT_NE(output, std::string::npos) << help;
    EXPECT_LT(global, output);
    // The offset 22 is two line breaks, the 13 characters of "Output Flags:", one line break and
    // six blanks. As find returns the first match, this shows that the flag does not appear
    // earlier, among the global flags.
    EXPECT_EQ(help.find("--shape"), output + 22) << "listed once, under its heading";
    // Not on a leaf that prints nothing, nor on a group.
    t.leaf->prints = Prints{PrintsKind::nothing, {}};
    ASSERT_EQ(t.run({"thing", "do", "--help"}), std::nullopt);
    EXPECT_EQ(t.last.out.find("--shape"), std::string::npos) << t.last.out;
    ASSERT_EQ(t.run({"thing", "--help"}), std::nullopt);
    EXPECT_EQ(t.last.out.find("--shape"), std::string::npos) << t.last.out;
}

TEST(Command, APreflightRunsBeforeTheInitialiserAndMayAnswerTheCommand) {
    Tree t;
    std::vector<std::string> order;
    bool answer = false;
    // The return value decides what follows: true means the command has been answered and
    // execution stops with success, false lets it go on. answer is captured by reference, so the
    // test can switch it between runs.
    t.root.addPreflight([&](Command& cmd) {
        order.push_back("preflight " + cmd.name());
        return answer;
    });
    t.root.addInitializer([&](Command&) { order.push_back("init"); });
    t.leaf->markRequired("name");
    EXPECT_EQ(t.run({"thing", "do", "--name=x"}), std::nullopt);
    // The preflight receives the command that was resolved, the leaf do, although it was added on
    // the root.
    EXPECT_EQ(order, (std::vector<std::string>{"preflight do", "init"}));
    EXPECT_TRUE(t.ran);
    // An answered command checks no arguments and no required flags, and runs nothing else.
    t.ran = false;
    answer = true;
    order.clear();
    // With this rule the word extra would normally be refused, so the success below shows that the
    // argument check was skipped.
    t.leaf->args = noArgs();
    EXPECT_EQ(t.run({"thing", "do", "extra"}), std::nullopt);
    EXPECT_EQ(order, (std::vector<std::string>{"preflight do"}));
    EXPECT_FALSE(t.ran);
}

TEST(Command, AliasesResolve) {
    Tree t;
    // Aliases are set after the commands were added and take effect all the same, for groups as
    // well as leaves.
    t.root.child("thing")->aliases = {"th"};
    t.leaf->aliases = {"d"};
    EXPECT_EQ(t.run({"th", "d", "9"}), std::nullopt);
    EXPECT_EQ(t.seen, Args{"9"});
}

// GoogleTest runs suites whose names end in DeathTest before the others. Each EXPECT_DEATH
// statement executes in a child process and its error output is matched against the pattern, so
// the objects here stay usable afterwards.
TEST(CommandDeathTest, UnknownNamesAreProgrammingErrors) {
    Command root;
    root.use = "zem";
    auto& unit = root.add("unit", "Units");
    auto& get = unit.add("get [unit-id]", "Get unit", [](Command&, const Args&) {});
    get.flags().addInt("unit-id", "", 0, "The ID of the unit");
    unit.persistentFlags().addText("lang", "l", "", "Language");

    EXPECT_EQ(&root.at("unit"), &unit);
    std::int64_t id = -1;
    std::string lang = "unset";
    get.bind("unit-id", id);
    get.bind("lang", lang);  // inherited from the group
    // Copies the flag values into the bound variables without running a command. Nothing was
    // parsed, so id goes from -1 to the default 0 and lang from "unset" to "".
    get.applyBindings();
    EXPECT_EQ(id, 0);
    EXPECT_EQ(lang, "");
    const std::string noFlag = R"(zem: programming error: command "zem unit get" has no flag "unit-idd")";
    // One variable for each further type that bind accepts, so that every overload used below is
    // shown to check the flag's name.
    bool flag = false;
    std::vector<std::int64_t> ids;
    std::vector<std::string> names;
    std::optional<bool> given;
    std::optional<std::int64_t> givenID;
    std::optional<std::string> givenText;
    EXPECT_DEATH(get.bind("unit-idd", id), noFlag);
    EXPECT_DEATH(get.bind("unit-idd", lang), noFlag);
    EXPECT_DEATH(get.bind("unit-idd", flag), noFlag);
    EXPECT_DEATH(get.bind("unit-idd", ids), noFlag);
    EXPECT_DEATH(get.bind("unit-idd", names), noFlag);
    EXPECT_DEATH(get.bind("unit-idd", given), noFlag);
    EXPECT_DEATH(get.bind("unit-idd", givenID), noFlag);
    EXPECT_DEATH(get.bind("unit-idd", givenText), noFlag);
    EXPECT_DEATH(get.markRequired("unit-idd"), noFlag);
    EXPECT_DEATH(get.markDeprecated("unit-idd", "gone"), noFlag);
    EXPECT_DEATH(get.markFilename("unit-idd"), noFlag);
    EXPECT_DEATH(get.markChoices("unit-idd", {"a"}), noFlag);
    // Here the name exists but the variable's type does not fit the flag, which is a separate
    // check with its own message.
    EXPECT_DEATH(get.bind("unit-id", lang),
                 R"(zem: programming error: flag "unit-id" of command "zem unit get" is a int flag, bound as string)");
    // An optional is reported by the type it holds, so optional<int64_t> reads "bound as int". The
    // flag is inherited, yet the message names the command that did the binding.
    EXPECT_DEATH(get.bind("lang", givenID),
                 R"(zem: programming error: flag "lang" of command "zem unit get" is a string flag, bound as int)");
    EXPECT_DEATH(root.at("widget"), R"(zem: programming error: command "zem" has no subcommand "widget")");
}

}  // namespace
}  // namespace zem::cli
