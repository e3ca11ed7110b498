/*
 * Checks that Quoted_Argument leaves forward-slash and backslash paths as they are, and wraps in
 * double quotes an argument holding an ampersand, a blank, or nothing.
 */
#include "sim/text/names.h"

#include <gtest/gtest.h>

TEST(Names, an_argument_is_quoted_only_where_a_shell_would_split_or_take_it) {
    EXPECT_EQ(sim::Quoted_Argument("examples/tarnwick.ini"), "examples/tarnwick.ini");
    EXPECT_EQ(sim::Quoted_Argument("C:\\server\\tarnwick.ini"), "C:\\server\\tarnwick.ini");
    EXPECT_EQ(sim::Quoted_Argument("C&C_Field.mix"), "\"C&C_Field.mix\"");
    EXPECT_EQ(sim::Quoted_Argument("my server/t.ini"), "\"my server/t.ini\"");
    EXPECT_EQ(sim::Quoted_Argument(""), "\"\"");
}
