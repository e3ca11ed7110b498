// SSGM's host strings as the plugin writes them: up to 15 characters in place, longer ones
// in a block of the server's allocator, the old block given back only once the new text
// is in.
#include "engine/host_string.h"

#include "standin/allocator.h"
#include "tests/support/standin_test.h"

#include <cstring>
#include <string>

namespace {

class HostStringTest : public StandinTest {
  protected:
    void SetUp() override {
        StandinTest::SetUp();
        // An empty string as SSGM lays it out, junk in the storage.
        std::memset(&s_, 0xAB, sizeof s_);
        s_.Length = 0;
        s_.Capacity = Host_String_Inline_Capacity;
        s_.Storage.Inline[0] = '\0';
    }
    void TearDown() override {
        if (s_.Capacity > Host_String_Inline_Capacity)
            standin::Release(s_.Storage.Block); // SSGM's to give back
        StandinTest::TearDown();
    }

    HostString s_;
};

TEST_F(HostStringTest, short_texts_stay_in_place_and_longer_ones_get_a_block) {
    const struct {
        std::string text;
        bool in_block;
    } cases[] = {
        {"", false},
        {"2.0.2", false},
        {std::string(15, 'x'), false},
        {std::string(16, 'y'), true},
        {"Tarnwick Plugin with a longer title", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        ASSERT_TRUE(Host_String_Assign(s_, c.text.c_str()));
        EXPECT_EQ(Host_String_Text(s_), c.text);
        EXPECT_EQ(s_.Length, c.text.size());
        EXPECT_EQ(s_.Reserved, 0xABABABABu) << "the first word is SSGM's";
        if (c.in_block) {
            EXPECT_EQ(s_.Capacity, c.text.size());
            EXPECT_EQ(standin::Block_Size(s_.Storage.Block), c.text.size() + 1);
        } else {
            EXPECT_EQ(s_.Capacity, Host_String_Inline_Capacity);
        }
    }
    // Each longer text replaced the block before it: one block is live, the last one.
    EXPECT_EQ(standin::Allocator_Counts().Live, standin::Allocator_Counts().Kept + 1);
    ASSERT_TRUE(Host_String_Assign(s_, nullptr));
    EXPECT_STREQ(Host_String_Text(s_), "");
    EXPECT_EQ(standin::Allocator_Counts().Live, standin::Allocator_Counts().Kept);
}

TEST_F(HostStringTest, a_longer_text_without_a_block_leaves_the_string_as_it_was) {
    const std::string first(20, 'a');
    ASSERT_TRUE(Host_String_Assign(s_, first.c_str()));
    char* const block = s_.Storage.Block;
    standin::Fail_After(0);
    EXPECT_FALSE(Host_String_Assign(s_, std::string(30, 'b').c_str()));
    standin::Fail_After(-1);
    EXPECT_EQ(s_.Storage.Block, block);
    EXPECT_TRUE(standin::Block_Is_Live(block));
    EXPECT_EQ(Host_String_Text(s_), first);
    EXPECT_EQ(s_.Length, 20u);
}

} // namespace
