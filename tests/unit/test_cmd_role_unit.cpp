// The role and unit cases of the end-to-end tables, run in-process over a fake transport:
// every byte printed, every exit status and every request as the built binary gives them.

#include <gtest/gtest.h>

#include "inprocess.hpp"
#include "role_unit_cases.hpp"

namespace zem {
namespace {

TEST(RoleInProcess, List) {
    for (const auto& c : e2e::roleListCases()) testing::runInProcess(c);
}

TEST(UnitInProcess, ListAndGet) {
    for (const auto& c : e2e::unitListAndGetCases()) testing::runInProcess(c);
}

TEST(UnitInProcess, Create) {
    for (const auto& c : e2e::unitCreateCases()) testing::runInProcess(c);
}

TEST(UnitInProcess, Delete) {
    for (const auto& c : e2e::unitDeleteCases()) testing::runInProcess(c);
}

}  // namespace
}  // namespace zem
