/*
 * Takes one process variable through set, empty and unset, reading it back after each change.
 */
#include "platform/environment.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

TEST(Environment, SetEmptyAndUnsetAreDistinct)
{
    const char* name = "TM_ENVIRONMENT_TEST_VALUE";
    // The final 1 makes setenv replace a value inherited from the calling shell.
    ASSERT_EQ(::setenv(name, "0x10", 1), 0);
    EXPECT_EQ(environmentValue(name), "0x10");
    ASSERT_EQ(::setenv(name, "", 1), 0);
    EXPECT_EQ(environmentValue(name), "");
    ASSERT_EQ(::unsetenv(name), 0);
    EXPECT_EQ(environmentValue(name), std::nullopt);
}

} // namespace
