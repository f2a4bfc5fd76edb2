// ZEM_TRY: a failed Result returned from the enclosing function, the value of a good one yielded.

#include <gtest/gtest.h>

#include <memory>

#include "util/error.hpp"
#include "util/try.hpp"

namespace zem {
namespace {

Result<std::unique_ptr<int>> make(int value) {
    if (value < 0) return fail("negative", ErrorKind::usage);
    return std::make_unique<int>(value);
}

Result<void> check(int value) {
    if (value == 0) return fail("zero");
    return {};
}

int reached = 0;

Result<int> twice(int value) {
    reached = 0;
    ZEM_TRY(check(value));
    reached = 1;
    auto made = ZEM_TRY(make(value));  // a value that can only be moved
    reached = 2;
    return *made * 2;
}

TEST(Try, YieldsTheValueOrReturnsTheErrorUnchanged) {
    EXPECT_EQ(twice(4), 8);
    EXPECT_EQ(reached, 2);
    auto negative = twice(-1);
    ASSERT_FALSE(negative);
    EXPECT_EQ(negative.error().message, "negative");
    EXPECT_EQ(negative.error().kind, ErrorKind::usage);
    EXPECT_EQ(reached, 1);
    auto zero = twice(0);
    ASSERT_FALSE(zero);
    EXPECT_EQ(zero.error().message, "zero");
    EXPECT_EQ(reached, 0);
}

}  // namespace
}  // namespace zem
