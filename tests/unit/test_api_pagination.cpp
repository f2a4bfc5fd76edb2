/*
 * Checks how paging flags become query parameters and the decision to fetch a whole list, how an
 * ID or name is picked from a flag or an argument, and how bound flags reach an options value. The
 * paging tests build a command per case with listCommand, which sets the flags as text, applies
 * the bindings and hands back the filled PagingOptions. Functions that end the command by throwing
 * Fatal are wrapped in fatalText, so that failures compare as plain strings.
 */
#include "api/pagination.hpp"

#include <gtest/gtest.h>

#include "api/input.hpp"

namespace zem::api {
namespace {

// Catches Fatal and nothing else; another exception goes on to the test framework. The marker
// returned when nothing is thrown makes a missing failure show up as a readable mismatch.
std::string fatalText(const std::function<void()>& f) {
    try {
        f();
    } catch (const Fatal& e) {
        return e.message;
    }
    return "<no fatal>";
}

// The paging flags of a list leaf as given on its command line, read through their binding.
PagingOptions listCommand(Paging paging, std::optional<const char*> size, std::optional<const char*> index) {
    PagingOptions options;
    cli::Command cmd;
    cmd.use = "ls";
    if (paging == Paging::optional) addPaginationFlags(cmd, options);
    else addForcePaginationFlags(cmd, options);
    // An absent size leaves the flag untouched, which is not the same as setting it to an empty
    // text: a forced list pages by default but fetches all for "".
    if (size) (void)cmd.lookupFlag("page-size")->set(*size);
    if (index) (void)cmd.lookupFlag("page-index")->set(*index);
    // Has to follow the set calls, since this is the step that copies the flags' values into
    // options.
    cmd.applyBindings();
    return options;
}

TEST(Pagination, ShouldFetchAll) {
    struct Case {
        Paging paging;
        std::optional<const char*> size;
        bool want;
    };
    // An optional list fetches all unless a positive size is given, so not given, "all", 0 and -1
    // are alike. A forced list without the flag has a page size of its own and does not. "+20"
    // shows that a leading plus sign is accepted as part of a number.
    const Case cases[] = {
        {Paging::optional, std::nullopt, true}, {Paging::optional, "all", true}, {Paging::optional, "0", true},
        {Paging::optional, "-1", true},         {Paging::optional, "50", false}, {Paging::forced, std::nullopt, false},
        {Paging::forced, "all", true},          {Paging::forced, "", true},      {Paging::forced, "+20", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.size.value_or("<unset>"));
        auto cmd = listCommand(c.paging, c.size, std::nullopt);
        EXPECT_EQ(shouldFetchAll(cmd), c.want);
    }
    // Setting the flag takes any text; the bad number is reported when the value is used.
    auto bad = listCommand(Paging::optional, "abc", std::nullopt);
    EXPECT_EQ(fatalText([&] { shouldFetchAll(bad); }), "Flag page-size is not a valid integer: abc");
}

TEST(Pagination, QueryKeysFromTheFlags) {
    struct Case {
        Paging paging;
        std::optional<const char*> size, index;
        http::Values want;
    };
    // Without a size an optional list sends no paging keys, and the index -1 is then not
    // complained about. Once a size is given the index goes along, 0 by default. A forced list
    // falls back to a size of 100. "007" is sent as typed, so the text is checked as a number but
    // not rewritten.
    const Case cases[] = {
        {Paging::optional, std::nullopt, "-1", {}},
        {Paging::optional, "50", "2", {{"pageIndex", {"2"}}, {"pageSize", {"50"}}}},
        {Paging::optional, "all", std::nullopt, {{"pageIndex", {"0"}}, {"pageSize", {"all"}}}},
        {Paging::forced, std::nullopt, std::nullopt, {{"pageIndex", {"0"}}, {"pageSize", {"100"}}}},
        {Paging::forced, "007", "3", {{"pageIndex", {"3"}}, {"pageSize", {"007"}}}},
    };
    for (const auto& c : cases) {
        auto cmd = listCommand(c.paging, c.size, c.index);
        http::Values values;
        if (c.paging == Paging::optional) applyPaginationParameters(values, cmd);
        else applyForcePaginationParameters(values, cmd);
        EXPECT_EQ(values, c.want);
    }
    // The same kind of negative index as in the first case above, but with a size given, so it
    // would be sent and is refused.
    auto negative = listCommand(Paging::optional, "30", "-2");
    http::Values values;
    EXPECT_EQ(fatalText([&] { applyPaginationParameters(values, negative); }), "pageIndex needs to be a positive integer");
    auto forcedBad = listCommand(Paging::forced, "x", std::nullopt);
    EXPECT_EQ(fatalText([&] { applyForcePaginationParameters(values, forcedBad); }),
              "Flag page-size is not a valid integer: x");
}

TEST(Input, GetIdPrefersTheFlagThenTheArgument) {
    EXPECT_EQ(getID(0, {"7"}, "unit-id"), 7);
    // A negative argument parses like any other number, and arguments after the first are not
    // looked at.
    EXPECT_EQ(getID(0, {"-3", "x"}, "unit-id"), -3);
    EXPECT_EQ(fatalText([&] { getID(0, {}, "unit-id"); }), "No unit-id specified");
    // 2147483648 is one more than a 32-bit signed integer can hold. An empty argument counts as
    // given but unreadable, hence "Cannot parse" and not "No unit-id specified".
    for (const char* bad : {"x", "1.5", "2147483648", "0x10", ""})
        EXPECT_EQ(fatalText([&] { getID(0, {bad}, "unit-id"); }), "Cannot parse unit-id") << bad;
    EXPECT_EQ(getID(9, {"5"}, "unit-id"), 9);
    // The value is 2^32 + 9, which would turn into a valid-looking 9 if it were narrowed without a
    // range check.
    EXPECT_EQ(fatalText([&] { getID(4294967305, {}, "unit-id"); }), "Cannot parse unit-id");
    EXPECT_EQ(fatalText([&] { getID(0, {}, "order-id"); }), "No order-id specified");

    EXPECT_EQ(getName("", {"Litre"}, "name"), "Litre");
    // For names an empty argument is accepted as it is, unlike for IDs; just a missing one fails.
    EXPECT_EQ(getName("", {""}, "name"), "");
    EXPECT_EQ(fatalText([&] { getName("", {}, "name"); }), "No name specified");
    EXPECT_EQ(getName("Flag", {"Arg"}, "name"), "Flag");
}

// Flags reach a handler through the values bound at registration: the default when a flag is
// not given, the given value otherwise; an optional target tells the two apart.
TEST(Binding, CopiesEveryFlagKindBeforeTheHandlerRuns) {
    // The initial values differ from the flags' defaults below (all starts as true, its flag as
    // false), so a binding that writes nothing is noticed.
    struct Options {
        bool all = true;
        std::int64_t id = -1;
        std::string name = "x";
        std::vector<std::int64_t> ids;
        std::vector<std::string> names;
        std::optional<bool> given;
        std::optional<std::string> label = "stale";
    };
    Options options;
    cli::Command cmd;
    cmd.use = "leaf";
    cmd.flags().addBool("all", "", false, "");
    cmd.flags().addInt("id", "", 7, "");
    cmd.flags().addText("name", "", "def", "");
    cmd.flags().addIntList("ids", "", "");
    cmd.flags().addTextList("names", "", "");
    cmd.flags().addBool("given", "", false, "");
    cmd.flags().addText("label", "", "dflt", "");
    cmd.bind("all", options.all);
    cmd.bind("id", options.id);
    cmd.bind("name", options.name);
    cmd.bind("ids", options.ids);
    cmd.bind("names", options.names);
    cmd.bind("given", options.given);
    cmd.bind("label", options.label);
    // No flag is given yet. Plain targets take the declared defaults, while optional ones are
    // emptied: label loses "stale" and does not take "dflt".
    cmd.applyBindings();
    EXPECT_FALSE(options.all);
    EXPECT_EQ(options.id, 7);
    EXPECT_EQ(options.name, "def");
    EXPECT_TRUE(options.ids.empty());
    EXPECT_FALSE(options.given.has_value());
    EXPECT_FALSE(options.label.has_value());

    // The texts for given and label are chosen to be false and empty, values that could be
    // mistaken for "not given" if the binding looked at the value and not at whether the flag was
    // set.
    const std::pair<const char*, const char*> given[] = {{"all", "true"},    {"id", "12"},       {"name", "n"},
                                                         {"ids", "1,2"},     {"names", "a,b"},   {"given", "false"},
                                                         {"label", ""}};
    for (const auto& [flag, text] : given) ASSERT_TRUE(cmd.lookupFlag(flag)->set(text).has_value()) << flag;
    // Applying again overwrites the results of the first round, so the same bindings can be used
    // more than once.
    cmd.applyBindings();
    EXPECT_TRUE(options.all);
    EXPECT_EQ(options.id, 12);
    EXPECT_EQ(options.name, "n");
    EXPECT_EQ(options.ids, (std::vector<std::int64_t>{1, 2}));
    EXPECT_EQ(options.names, (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(options.given, std::optional<bool>(false));
    EXPECT_EQ(options.label, std::optional<std::string>(""));
}

}  // namespace
}  // namespace zem::api
