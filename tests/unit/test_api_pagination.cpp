#include "api/pagination.hpp"

#include <gtest/gtest.h>

#include "api/input.hpp"

namespace zem::api {
namespace {

std::string fatalText(const std::function<void()>& f) {
    try {
        f();
    } catch (const Fatal& e) {
        return e.message;
    }
    return "<no fatal>";
}

cli::Command listCommand(Paging paging, std::optional<const char*> size, std::optional<const char*> index) {
    cli::Command cmd;
    cmd.use = "ls";
    if (paging == Paging::optional) addPaginationFlags(cmd);
    else addForcePaginationFlags(cmd);
    if (size) (void)cmd.lookupFlag("page-size")->set(*size);
    if (index) (void)cmd.lookupFlag("page-index")->set(*index);
    return cmd;
}

TEST(Pagination, ShouldFetchAll) {
    struct Case {
        Paging paging;
        std::optional<const char*> size;
        bool want;
    };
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
    auto bad = listCommand(Paging::optional, "abc", std::nullopt);
    EXPECT_EQ(fatalText([&] { shouldFetchAll(bad); }), "Flag page-size is not a valid integer: abc");
}

TEST(Pagination, QueryKeysFromTheFlags) {
    struct Case {
        Paging paging;
        std::optional<const char*> size, index;
        http::Values want;
    };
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
    auto negative = listCommand(Paging::optional, "30", "-2");
    http::Values values;
    EXPECT_EQ(fatalText([&] { applyPaginationParameters(values, negative); }), "pageIndex needs to be a positive integer");
    auto forcedBad = listCommand(Paging::forced, "x", std::nullopt);
    EXPECT_EQ(fatalText([&] { applyForcePaginationParameters(values, forcedBad); }),
              "Flag page-size is not a valid integer: x");
}

TEST(Input, GetIdPrefersTheFlagThenTheArgument) {
    cli::Command cmd;
    cmd.use = "get";
    cmd.flags().addInt("unit-id", "", 0, "The ID of the unit");
    EXPECT_EQ(getID(cmd, {"7"}, "unit-id"), 7);
    EXPECT_EQ(getID(cmd, {"-3", "x"}, "unit-id"), -3);
    EXPECT_EQ(fatalText([&] { getID(cmd, {}, "unit-id"); }), "No unit-id specified");
    for (const char* bad : {"x", "1.5", "2147483648", "0x10", ""})
        EXPECT_EQ(fatalText([&] { getID(cmd, {bad}, "unit-id"); }), "Cannot parse unit-id") << bad;
    (void)cmd.lookupFlag("unit-id")->set("9");
    EXPECT_EQ(getID(cmd, {"5"}, "unit-id"), 9);
    (void)cmd.lookupFlag("unit-id")->set("4294967305");
    EXPECT_EQ(fatalText([&] { getID(cmd, {}, "unit-id"); }), "Cannot parse unit-id");
    EXPECT_EQ(fatalText([&] { getID(cmd, {}, "order-id"); }), "No order-id specified");

    cmd.flags().addText("name", "", "", "The name");
    EXPECT_EQ(getName(cmd, {"Litre"}, "name"), "Litre");
    EXPECT_EQ(getName(cmd, {""}, "name"), "");
    EXPECT_EQ(fatalText([&] { getName(cmd, {}, "name"); }), "No name specified");
    (void)cmd.lookupFlag("name")->set("Flag");
    EXPECT_EQ(getName(cmd, {"Arg"}, "name"), "Flag");
    EXPECT_EQ(mapStringSlice({"a", "b"}, [](const std::string& s) { return s + "!"; }),
              (std::vector<std::string>{"a!", "b!"}));
}

}  // namespace
}  // namespace zem::api
