// The plugin's own text: its characters live in blocks of the server's allocator, a text
// that cannot get a block stays as it was, and a moved text hands its block over.
#include "engine/text.h"

#include "standin/allocator.h"
#include "tests/support/standin_test.h"

#include <utility>

namespace {

class TextTest : public StandinTest {};

TEST_F(TextTest, a_text_keeps_its_characters_in_a_server_block_and_reuses_it_when_they_fit) {
    Text text;
    EXPECT_STREQ(text.Chars(), "");
    ASSERT_TRUE(text.Assign("sixteen chars ok"));
    EXPECT_TRUE(standin::Block_Is_Live(text.Chars()));
    EXPECT_EQ(standin::Block_Size(text.Chars()), 17u) << "the characters and their NUL";

    const char* block = text.Chars();
    const size_t allocations = standin::Allocator_Counts().Allocations;
    ASSERT_TRUE(text.Assign("short"));
    EXPECT_EQ(text.Chars(), block) << "a shorter text stays in its block";
    EXPECT_EQ(standin::Allocator_Counts().Allocations, allocations);
    EXPECT_STREQ(text.Chars(), "short");
    EXPECT_EQ(text.Length(), 5u);

    // Its own characters, overlapping: a shorter tail moves to the front.
    ASSERT_TRUE(text.Assign(text.Chars() + 2));
    EXPECT_STREQ(text.Chars(), "ort");
    ASSERT_TRUE(text.Assign(nullptr));
    EXPECT_STREQ(text.Chars(), "");
}

TEST_F(TextTest, a_text_that_cannot_get_a_block_stays_as_it_was) {
    Text text;
    ASSERT_TRUE(text.Assign("kept"));
    standin::Fail_After(0);
    EXPECT_FALSE(text.Assign("a text longer than the block it has"));
    EXPECT_STREQ(text.Chars(), "kept");
    EXPECT_EQ(text.Length(), 4u);
    Text empty;
    EXPECT_FALSE(empty.Assign(""));
    EXPECT_STREQ(empty.Chars(), "");
    standin::Fail_After(-1);
}

TEST_F(TextTest, a_moved_text_hands_its_block_over_and_is_left_empty) {
    Text first;
    ASSERT_TRUE(first.Assign("moved along"));
    const char* block = first.Chars();
    Text second(std::move(first));
    EXPECT_EQ(second.Chars(), block);
    EXPECT_STREQ(first.Chars(), "");
    EXPECT_EQ(first.Length(), 0u);

    Text third;
    ASSERT_TRUE(third.Assign("given back on the move"));
    third = std::move(second);
    EXPECT_EQ(third.Chars(), block);
    EXPECT_STREQ(second.Chars(), "");
    // The fixture's teardown proves the replaced block went back.
}

TEST_F(TextTest, equality_compares_every_character_and_the_length) {
    Text text;
    ASSERT_TRUE(text.Assign("abc"));
    const struct {
        const char* chars;
        bool equal;
    } cases[] = {{"abc", true}, {"ab", false}, {"abcd", false}, {"ABC", false}, {nullptr, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.chars ? c.chars : "(null)");
        EXPECT_EQ(text.Equals(c.chars), c.equal);
    }
    EXPECT_TRUE(text.Equals("abcdef", 3)) << "only the given length counts";
    Text empty;
    EXPECT_TRUE(empty.Equals(""));
    EXPECT_TRUE(empty.Equals(Text()));
}

} // namespace
