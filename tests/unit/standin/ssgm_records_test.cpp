// The stand-in's SSGM records, laid out on their own, read back what the plugin's host
// strings write into them; a text kept in a block goes back to the server's allocator
// when SSGM frees the record.
#include "engine/host_string.h"
#include "host/ssgm.h"
#include "standin/ssgm_records.h"
#include "tests/support/standin_test.h"

#include <gtest/gtest.h>

class SsgmRecords : public StandinTest {};

TEST_F(SsgmRecords,
       texts_the_plugin_writes_read_back_in_place_or_from_a_block_freed_with_the_record) {
    struct Row {
        const char* Name;
        const char* Text;
        bool In_Block;
    };
    const Row rows[] = {
        {"empty", "", false},
        {"fifteen characters, in place", "123456789012345", false},
        {"sixteen characters, in a block", "1234567890123456", true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.Name);
        const size_t live = standin::Allocator_Counts().Live;
        {
            standin::HostVersionRecord version;
            standin::HostPluginRecord plugin;
            ASSERT_TRUE(Host_String_Assign(Host_String_At(version.Record(), Version_Record_Version),
                                           row.Text));
            ASSERT_TRUE(
                Host_String_Assign(Host_String_At(plugin.Record(), Plugin_Record_Title), row.Text));
            ASSERT_TRUE(Host_String_Assign(Host_String_At(plugin.Record(), Plugin_Record_Version),
                                           row.Text));
            for (const standin::HostText& text :
                 {version.Version(), plugin.Title(), plugin.Version()}) {
                EXPECT_EQ(text.Text, row.Text);
                EXPECT_EQ(text.In_Block, row.In_Block);
            }
            EXPECT_EQ(standin::Allocator_Counts().Live, live + (row.In_Block ? 3u : 0u));
        }
        EXPECT_EQ(standin::Allocator_Counts().Live, live) << "SSGM frees the texts' blocks";
    }
}
