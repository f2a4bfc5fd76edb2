// The role and unit commands against the built binary: the cases of role_unit_cases.hpp and
// the help texts.

#include <gtest/gtest.h>

#include "cases.hpp"
#include "role_unit_cases.hpp"

namespace zem::e2e {
namespace {

// Hands each row of a case table to runCase, with one test per table so that a failure shows which
// command group broke. The tables come from functions of the shared header, so a new row needs no
// change here. The help texts are checked directly in the last test, by the phrases they must
// contain.
TEST(Role, List) {
    for (const auto& c : roleListCases()) runCase(c);
}

TEST(Unit, ListAndGet) {
    for (const auto& c : unitListAndGetCases()) runCase(c);
}

TEST(Unit, Create) {
    for (const auto& c : unitCreateCases()) runCase(c);
}

TEST(Unit, Delete) {
    for (const auto& c : unitDeleteCases()) runCase(c);
}

TEST(Unit, HelpNamesEveryFlag) {
    expectHelp({"role", "ls"}, {"List all roles", "ls, list"});
    expectHelp({"unit", "ls"}, {"Lists all units", "ls, list"});
    expectHelp({"unit", "get"}, {"Retrieve a single unit by ID", "--unit-id int The ID of the unit"});
    expectHelp({"unit", "create"},
               {"Create unit with a unique name (mandatory)", "create, new", "--name string The name of the unit"});
    expectHelp({"unit", "delete"}, {"Delete a single unit by ID. Only possible, if the unit is unused (no interactions "
                                    "refer to it) and a custom unit.",
                                    "delete, del, rm", "--unit-id int The ID of the unit"});
}

}  // namespace
}  // namespace zem::e2e
