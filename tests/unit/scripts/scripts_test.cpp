// Scripts as the server sees them: found by name, laid out word by word, called through
// their raw tables with the thiscall convention, given parameters, saved and loaded in
// their chunk, and given back to the server's allocator.
#include "plugin/exports.h"
#include "scripts/script_registry.h"

#include "standin/chunk_stream.h"
#include "standin/script_slots.h"
#include "tests/support/standin_test.h"

#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace standin;

// Reads the 32-bit word at a byte offset through memcpy, so the offset need not be aligned and no
// pointer of another type is dereferenced; the word comes out in the host's own byte order.
uint32_t Word_At(const void* object, size_t offset) {
    uint32_t word;
    std::memcpy(&word, static_cast<const unsigned char*>(object) + offset, sizeof word);
    return word;
}

// Keeps only the low 32 bits of a pointer, so comparing it with a word read out of an object holds
// only where pointers are 32 bits wide, as the register-level call below also assumes.
template <class T> uint32_t Word_Of(T* pointer) {
    return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(pointer));
}

// Byte offsets of the script object's fields, as the server has them.
constexpr size_t Table_Word = 0, Host_Word = 4, Owner_Word = 8, Count_Word = 12,
                 Parameters_Word = 16, Factory_Word = 20, Saved_Fields_Word = 24;

// What a raw call left: the bytes the callee took off the stack, which must be exactly
// the arguments' for the server's stack to stay intact, and EAX, where a result is.
struct RawCall {
    // ESP after the call minus ESP just after the pushes: a slot that pops two argument words
    // gives 8, and one that leaves them for the caller gives 0.
    uint32_t Popped;
    // The value loaded into EAX before the call is still here when the slot sets nothing.
    uint32_t Eax;
};

// Calls `fn` the way the server's code calls a slot: the object in ECX and `words`
// 32-bit arguments pushed right to left. EAX holds junk before the call, so a slot that
// returns nothing leaves junk there.
RawCall Raw_Thiscall(const void* fn, void* self, const std::vector<uint32_t>& args) {
    // The assembly reaches these members only by fixed offsets from EDI, so their order and 4-byte
    // sizes must match the offsets noted beside them. For 3 arguments the padding is (16 - 12 %
    // 16) % 16 = 4, so 16 bytes sit below the aligned point; for 4 arguments it is (16 - 0) % 16 =
    // 0.
    struct Frame {
        const void* Fn;       // 0
        void* Self;           // 4
        uint32_t Words;       // 8
        const uint32_t* Args; // 12
        uint32_t Padding;     // 16: keeps the stack 16-byte aligned at the call
        uint32_t Before;      // 20
        uint32_t After;       // 24
        uint32_t Eax;         // 28
    } f{fn,
        self,
        static_cast<uint32_t>(args.size()),
        args.data(),
        static_cast<uint32_t>((16 - args.size() * 4 % 16) % 16),
        0,
        0,
        0};
    // ESI keeps the caller's ESP so it can be restored however much the callee pops. ESP is
    // rounded down to 16 and lowered by the padding. The loop then pushes Args[Words-1] down to
    // Args[0], which leaves the first argument at the lowest address, as a right-to-left push
    // does. EDI and ESI must survive the call, as the i386 conventions require of a callee, for
    // the stores after it to land in the frame.
    asm volatile("movl %%esp, %%esi\n\t"
                 "andl $-16, %%esp\n\t"
                 "subl 16(%%edi), %%esp\n\t"
                 "movl 8(%%edi), %%ecx\n\t"
                 "movl 12(%%edi), %%edx\n\t"
                 "1:\n\t"
                 "testl %%ecx, %%ecx\n\t"
                 "jz 2f\n\t"
                 "pushl -4(%%edx,%%ecx,4)\n\t"
                 "decl %%ecx\n\t"
                 "jmp 1b\n\t"
                 "2:\n\t"
                 "movl %%esp, 20(%%edi)\n\t"
                 "movl 4(%%edi), %%ecx\n\t"
                 "movl $0xbadc0de, %%eax\n\t"
                 "call *(%%edi)\n\t"
                 "movl %%esp, 24(%%edi)\n\t"
                 "movl %%eax, 28(%%edi)\n\t"
                 "movl %%esi, %%esp\n\t"
                 :
                 : "D"(&f)
                 : "eax", "ecx", "edx", "esi", "memory", "cc");
    // Unsigned subtraction of the two saved stack pointers; a slot popping one word gives 4.
    return {f.After - f.Before, f.Eax};
}

// The table of an object with virtual slots: the address in its first word.
const void* const* Table_Of(const void* object) {
    // The first word of the object, copied out as a pointer to the table of slot addresses.
    const void* const* table;
    std::memcpy(&table, object, sizeof table);
    return table;
}

// Slot 0 of a factory, called raw as the server's code would call it; gives what it
// returned, which must be the factory's address whatever the flags.
void* Destroy_Factory(ScriptFactory* factory, uint32_t flags) {
    // Slot 0 takes the flags as its only word, so it must pop exactly 4 bytes.
    const RawCall call = Raw_Thiscall(Table_Of(factory)[0], factory, {flags});
    EXPECT_EQ(call.Popped, 4u);
    EXPECT_EQ(call.Eax, Word_Of(factory));
    return reinterpret_cast<void*>(static_cast<uintptr_t>(call.Eax));
}

// The parameters as the server would find them in the object.
std::vector<std::string> Parameters_Of(ScriptClass* script) {
    // Count and array are read straight from the object's words, not through an accessor, so this
    // checks the layout the server itself reads.
    const int32_t count = static_cast<int32_t>(Word_At(script, Count_Word));
    const uint32_t array = Word_At(script, Parameters_Word);
    std::vector<std::string> result;
    for (int32_t i = 0; i < count; ++i) {
        const char* text = reinterpret_cast<const char*>(
            static_cast<uintptr_t>(Word_At(reinterpret_cast<const void*>(array), i * 4u)));
        result.push_back(text);
        // Each parameter must sit in its own block sized to its text plus the terminator: "yz"
        // needs a block of 3.
        EXPECT_EQ(Block_Size(text), result.back().size() + 1) << "parameter " << i;
    }
    // An empty set must leave the array word zero rather than pointing at an empty block.
    if (count == 0) {
        EXPECT_EQ(array, 0u) << "no parameters, yet an array";
    }
    return result;
}

// The join may write size + 1 bytes; the 8 bytes after them are a guard that must keep '#'.
std::string Joined(ScriptClass* script, int32_t size) {
    // The buffer is junk beyond what the join may write, and a guard after it.
    std::vector<char> buffer(static_cast<size_t>(size) + 1 + 8, '#');
    Script_Join_Parameters(script, buffer.data(), size);
    for (size_t i = static_cast<size_t>(size) + 1; i < buffer.size(); ++i)
        EXPECT_EQ(buffer[i], '#') << "join wrote past its size at " << i;
    // strnlen stops at size + 1, so a missing terminator yields a string one byte longer than the
    // size instead of reading on into the guard.
    return std::string(buffer.data(), strnlen(buffer.data(), static_cast<size_t>(size) + 1));
}

// A script with fields to save, registered when it is built.
class Saving_Script : public ScriptImpClass {
  public:
    // Three fields with ids 1, 2 and 7, one block each; the saving tests expect their micro-chunks
    // in this order, so reordering these calls changes the expected logs.
    void THISCALL Post_Create() override {
        Add_Saved_Field(&Health, sizeof Health, 1);
        Add_Saved_Field(Tag, sizeof Tag, 2);
        Add_Saved_Field(&Spare, sizeof Spare, 7);
    }
    int32_t Health = 0;
    char Tag[6] = {};
    int32_t Spare = 0;
};

class Scripts : public StandinTest {
  protected:
    void SetUp() override {
        StandinTest::SetUp();
        world().Use_Script_Library(&Create_Script);
    }

    // EXPECT rather than ASSERT, since a function returning a value cannot use ASSERT; callers
    // assert on the result themselves.
    static ScriptClass* New_Script(const char* name = "Brask_Tarnwick") {
        ScriptClass* script = Create_Script(name);
        EXPECT_NE(script, nullptr) << name;
        return script;
    }
    // Destroy_Free_Block makes slot 0 free the object's block too, unlike flags 0 in the tests
    // further down.
    static void Delete(ScriptClass* script) { Script_Destroy(script, Destroy_Free_Block); }
};

// The name must match in full with letter case ignored: a prefix, a trailing space, a dropped last
// letter, the empty name and null all give nothing.
TEST_F(Scripts, create_script_matches_the_name_in_any_letter_case_and_nothing_else) {
    const struct {
        const char* name;
        bool found;
    } cases[] = {
        {"Brask_Tarnwick", true}, {"brask_tarnwick", true},
        {"BRASK_TARNWICK", true}, {"bRaSk_tArNwIcK", true},
        {"Brask", false},         {"Brask_Tarnwick ", false},
        {"Brask_Tarnwic", false}, {"", false},
        {nullptr, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name ? c.name : "(null)");
        const size_t allocations = Allocator_Counts().Allocations;
        ScriptClass* script = Create_Script(c.name);
        if (!c.found) {
            EXPECT_EQ(script, nullptr);
            // A failed lookup must not allocate, so the name is matched before the object's block
            // is taken.
            EXPECT_EQ(Allocator_Counts().Allocations, allocations);
            continue;
        }
        ASSERT_NE(script, nullptr);
        // The registered spelling is reported, not the one that was asked for.
        EXPECT_STREQ(Script_Name(script), "Brask_Tarnwick");
        Delete(script);
    }
}

TEST_F(Scripts, a_new_script_is_seven_words_unbound_without_parameters) {
    ScriptClass* script = New_Script();
    ASSERT_NE(script, nullptr);
    // 28 bytes are seven 4-byte words, at offsets 0 through 24.
    EXPECT_EQ(Block_Size(script), 28u);
    EXPECT_NE(Word_At(script, Table_Word), 0u);
    EXPECT_EQ(Word_At(script, Host_Word), 0u);
    EXPECT_EQ(Word_At(script, Owner_Word), 0u);
    EXPECT_EQ(Word_At(script, Count_Word), 0u);
    EXPECT_EQ(Word_At(script, Parameters_Word), 0u);
    EXPECT_EQ(Word_At(script, Saved_Fields_Word), 0u);
    EXPECT_EQ(Word_At(script, Factory_Word), Word_Of(Script_Factory_Named("Brask_Tarnwick")));
    // With no parameters the join writes only the terminator.
    EXPECT_EQ(Joined(script, 10), "");

    // Owner, count and array sit where the server reads them.
    ServerObject charge = world().Add_Charge(C4_Remote, nullptr, nullptr);
    Script_Bind_Owner(script, charge);
    Script_Parse_Parameters(script, "x,yz");
    EXPECT_EQ(Word_At(script, Owner_Word), Word_Of(charge));
    EXPECT_EQ(Parameters_Of(script), (std::vector<std::string>{"x", "yz"}));
    Delete(script);
}

// Slots run from the highest index down so that slot 0, given Destroy_Free_Block, frees the object
// last. Every argument is zero except the stream handle and the destroy flags.
TEST_F(Scripts, every_slot_takes_exactly_its_arguments_off_the_stack) {
    // No request to destroy, so the script outlives slot 3 until slot 0 runs last.
    ::Request_Destroy_Callback = nullptr;
    ScriptClass* script = New_Script();
    ASSERT_NE(script, nullptr);
    ChunkStream stream;
    const uint32_t save = Word_Of(stream.Save_Handle());
    // Each entry is its slot's count of 32-bit arguments. A missing trailing entry would be zero,
    // so its slot would be expected to pop nothing.
    const uint32_t words[script_slot::Count] = {1, 0, 1, 1, 1, 1, 2, 3, 4, 2, 2, 3, 2,
                                                2, 2, 2, 2, 0, 0, 1, 2, 1, 1, 1, 1, 0};
    const void* const* table = Script_Table(script);
    for (int slot = script_slot::Count - 1; slot >= 0; --slot) {
        SCOPED_TRACE(::testing::Message() << "slot " << slot);
        std::vector<uint32_t> args(words[slot], 0);
        // The save and load slots get a real stream handle; the stream must report no errors
        // afterwards.
        if (slot == script_slot::Save_Fields || slot == script_slot::Load_Fields)
            args[0] = save;
        if (slot == script_slot::Destroy)
            args[0] = Destroy_Free_Block;
        EXPECT_EQ(Raw_Thiscall(table[slot], script, args).Popped, words[slot] * 4);
    }
    EXPECT_FALSE(Block_Is_Live(script));
    EXPECT_TRUE(stream.Errors.empty());
}

// Only the Notify_Created and Notify_Timer entries may differ between a plain ScriptImpClass and
// the library's script; every other slot is shared.
TEST_F(Scripts, the_watch_script_differs_from_the_base_class_only_in_slots_4_and_12) {
    ScriptRegistrant<ScriptImpClass> plain("Plain_Script", "");
    ScriptClass* base = New_Script("Plain_Script");
    ScriptClass* watch = New_Script();
    ASSERT_TRUE(base && watch);
    for (int slot = 0; slot < script_slot::Count; ++slot) {
        SCOPED_TRACE(::testing::Message() << "slot " << slot);
        const bool replaced =
            slot == script_slot::Notify_Created || slot == script_slot::Notify_Timer;
        EXPECT_EQ(Script_Table(base)[slot] != Script_Table(watch)[slot], replaced);
    }
    EXPECT_STREQ(Script_Name(base), "Plain_Script");
    Delete(base);
    Delete(watch);
}

TEST_F(Scripts, the_owner_slots_bind_report_and_unbind_and_unbinding_asks_for_destruction) {
    ServerObject charge = world().Add_Charge(C4_Timed, nullptr, nullptr);
    ScriptClass* script = New_Script();
    ASSERT_NE(script, nullptr);
    EXPECT_EQ(Script_Owner_Object(script), nullptr);
    // The owner field's address is the object's address plus 8, so the server, writing through it,
    // changes the same word Script_Owner_Object reads.
    EXPECT_EQ(Word_Of(Script_Owner_Field(script)), Word_Of(script) + Owner_Word);

    Script_Bind_Owner(script, charge);
    EXPECT_EQ(Script_Owner_Object(script), charge);
    EXPECT_EQ(*Script_Owner_Field(script), charge);

    // Without a request-destroy function unbinding only clears the owner.
    ::Request_Destroy_Callback = nullptr;
    Script_Unbind_Owner(script);
    EXPECT_EQ(Script_Owner_Object(script), nullptr);
    EXPECT_TRUE(world().Destroy_Requests.empty());

    // With one, the script hands itself over, and the server destroys it later.
    harness::Install_Host_Routines();
    Script_Bind_Owner(script, charge);
    Script_Unbind_Owner(script);
    EXPECT_EQ(Script_Owner_Object(script), nullptr);
    EXPECT_EQ(world().Destroy_Requests, std::vector<ScriptClass*>{script});
    EXPECT_TRUE(Block_Is_Live(script));
    world().Destroy_Requested_Scripts();
    EXPECT_FALSE(Block_Is_Live(script));
}

// Flags 0 gives back the parameters and the saved fields and zeroes their words, but leaves the
// object's own block.
TEST_F(Scripts, slot_0_gives_back_parameters_and_saved_fields_and_the_block_only_when_asked) {
    ScriptRegistrant<Saving_Script> saving("Saving_Script", "");
    const size_t live = Allocator_Counts().Live;
    ScriptClass* script = New_Script("Saving_Script");
    ASSERT_NE(script, nullptr);
    Script_Parse_Parameters(script, "a,bc");
    // The working copy a parse takes is already freed here, so "a,bc" leaves three blocks: the
    // array and its two texts.
    EXPECT_EQ(Allocator_Counts().Live, live + 1 + 3 + 3) << "object, saved fields, parameters";

    Script_Destroy(script, 0);
    EXPECT_EQ(Allocator_Counts().Live, live + 1);
    EXPECT_TRUE(Block_Is_Live(script));
    EXPECT_EQ(Word_At(script, Count_Word), 0u);
    EXPECT_EQ(Word_At(script, Parameters_Word), 0u);
    EXPECT_EQ(Word_At(script, Saved_Fields_Word), 0u);
    Release(script); // the server's allocator takes the block back itself

    // The second round destroys with Destroy_Free_Block, after which the live count is back at its
    // starting value.
    script = New_Script("Saving_Script");
    ASSERT_NE(script, nullptr);
    Script_Parse_Parameters(script, "a");
    Delete(script);
    EXPECT_EQ(Allocator_Counts().Live, live);
}

// EAX must be the object's address for either flags value. Live, unknown-free and double-free
// counts must match the start, so neither path leaks a block or frees one twice.
TEST_F(Scripts, slot_0_returns_the_object_whatever_the_flags_so_a_global_delete_frees_it) {
    for (const char* parameters : {"", "a,bc"}) {
        for (uint32_t flags : {0u, Destroy_Free_Block}) {
            SCOPED_TRACE(::testing::Message()
                         << "parameters '" << parameters << "', flags " << flags);
            const AllocatorCounts before = Allocator_Counts();
            ScriptClass* script = New_Script();
            ASSERT_NE(script, nullptr);
            Script_Parse_Parameters(script, parameters);
            const RawCall call =
                Raw_Thiscall(Script_Table(script)[script_slot::Destroy], script, {flags});
            EXPECT_EQ(call.Eax, Word_Of(script));
            EXPECT_EQ(Block_Is_Live(script), flags == 0);
            // As the server's ::delete does: flags 0, then its own free of the result.
            if (flags == 0)
                Release(reinterpret_cast<void*>(static_cast<uintptr_t>(call.Eax)));
            const AllocatorCounts after = Allocator_Counts();
            EXPECT_EQ(after.Live, before.Live);
            EXPECT_EQ(after.Unknown_Frees, before.Unknown_Frees);
            EXPECT_EQ(after.Double_Frees, before.Double_Frees);
        }
    }
}

// Each comma splits, spaces and carriage returns stay, and only one final line feed is dropped. An
// empty or null text keeps the previous set, while any other text replaces the whole set.
TEST_F(Scripts, parameter_texts_are_cut_at_commas_and_replace_the_previous_ones) {
    using Texts = std::vector<std::string>;
    const struct {
        const char* name;
        std::vector<const char*> texts; // parsed in turn
        Texts parameters;
    } cases[] = {
        {"three", {"a,b,c"}, {"a", "b", "c"}},
        {"an empty one between", {"a,,b"}, {"a", "", "b"}},
        {"spaces stay", {" a , b "}, {" a ", " b "}},
        {"a line feed ends the line", {"a,b\n"}, {"a", "b"}},
        {"only one line feed is taken", {"a\n\n"}, {"a\n"}},
        {"a carriage return stays", {"a,b\r\n"}, {"a", "b\r"}},
        {"a lone line feed", {"\n"}, {""}},
        {"a final comma", {"a,b,"}, {"a", "b", ""}},
        {"a lone comma", {","}, {"", ""}},
        {"no text", {""}, {}},
        {"no text at all", {nullptr}, {}},
        {"a second text replaces fewer", {"a,b,c", "x"}, {"x"}},
        {"a second text replaces more", {"x", "a,b,c,d"}, {"a", "b", "c", "d"}},
        {"an empty text after changes nothing", {"a,b", "", nullptr}, {"a", "b"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ScriptClass* script = New_Script();
        ASSERT_NE(script, nullptr);
        for (const char* text : c.texts)
            Script_Parse_Parameters(script, text);
        EXPECT_EQ(Parameters_Of(script), c.parameters);
        Delete(script);
        // After each delete the live count falls back to Allocator_Counts().Kept, so no block from
        // parsing outlives its script.
        EXPECT_EQ(Allocator_Counts().Live, Allocator_Counts().Kept);
    }
}

// "abc,defgh" in 8: "abc," takes 4 and "defgh" would need 9, so the join stops at "abc,". In 3,
// "abc" fits but its comma does not. In 2 not even "abc" fits. "a,,b" in 3 gives "a,," because the
// empty parameter fits with its comma and "b" would need a fourth byte.
TEST_F(Scripts, joined_parameters_end_at_the_first_that_does_not_fit) {
    const struct {
        const char* text;
        int32_t size;
        const char* joined;
    } cases[] = {
        {"abc,defgh", 100, "abc,defgh"},
        {"abc,defgh", 9, "abc,defgh"},
        {"abc,defgh", 8, "abc,"},
        {"abc,defgh", 4, "abc,"},
        {"abc,defgh", 3, "abc"},
        {"abc,defgh", 2, ""},
        {"abc,defgh", 0, ""},
        {"a,b,c", 3, "a,b"},
        {"a,,b", 3, "a,,"},
        {"a,,b", 4, "a,,b"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.text << " in " << c.size);
        ScriptClass* script = New_Script();
        ASSERT_NE(script, nullptr);
        Script_Parse_Parameters(script, c.text);
        EXPECT_EQ(Joined(script, c.size), c.joined);
        Delete(script);
    }

    // A size below zero leaves no room even for the terminator: nothing is written.
    ScriptClass* script = New_Script();
    ASSERT_NE(script, nullptr);
    char buffer[4] = {'#', '#', '#', '#'};
    Script_Join_Parameters(script, buffer, -1);
    EXPECT_EQ(buffer[0], '#');
    Delete(script);
}

// Fail_After(0) refuses the very first block, which is the object's own, and exactly one refusal
// is counted.
TEST_F(Scripts, no_block_for_the_object_gives_no_script) {
    Fail_After(0);
    EXPECT_EQ(Create_Script("Brask_Tarnwick"), nullptr);
    EXPECT_EQ(Allocator_Counts().Refused, 1u);
}

TEST_F(Scripts, a_parse_that_cannot_get_a_block_leaves_the_parameters_as_they_were) {
    // "ab,c," takes five blocks: the working copy, the array and three texts.
    for (const char* before : {"old,set", ""}) {
        // The number of blocks allowed rises from 0 until the parse succeeds. At each failing
        // count the old parameters and the live count must be unchanged, so blocks taken before
        // the refusal are given back. Success must come first at 5, the five blocks named above.
        for (long successes = 0;; ++successes) {
            SCOPED_TRACE(::testing::Message()
                         << "before '" << before << "', refused after " << successes);
            ScriptClass* script = New_Script();
            ASSERT_NE(script, nullptr);
            Script_Parse_Parameters(script, before);
            const std::vector<std::string> old = Parameters_Of(script);
            const size_t live = Allocator_Counts().Live;
            const size_t refused = Allocator_Counts().Refused;
            Fail_After(successes);
            Script_Parse_Parameters(script, "ab,c,");
            // Refusals are switched off before the checks and the delete run.
            Fail_After(-1);
            const bool failed = Allocator_Counts().Refused != refused;
            if (failed) {
                EXPECT_EQ(Parameters_Of(script), old);
                EXPECT_EQ(Allocator_Counts().Live, live);
            } else {
                EXPECT_EQ(Parameters_Of(script), (std::vector<std::string>{"ab", "c", ""}));
            }
            Delete(script);
            if (!failed) {
                EXPECT_EQ(successes, 5);
                break;
            }
        }
    }
}

// When its block is refused, Add_Saved_Field returns false and the field is left out, so only id 1
// with 4 bytes is saved.
TEST_F(Scripts, a_saved_field_that_cannot_get_a_block_is_not_registered) {
    ScriptRegistrant<ScriptImpClass> plain("Plain_Script", "");
    auto* script = static_cast<ScriptImpClass*>(New_Script("Plain_Script"));
    ASSERT_NE(script, nullptr);
    int32_t value = 0;
    ASSERT_TRUE(script->Add_Saved_Field(&value, 4, 1));
    Fail_After(0);
    EXPECT_FALSE(script->Add_Saved_Field(&value, 4, 2));
    Fail_After(-1);
    ChunkStream stream;
    Script_Save_Fields(script, stream.Save_Handle());
    EXPECT_EQ(stream.Log, (std::vector<std::string>{"begin 63736176", "micro 1 4", "end"}));
    Delete(script);
}

// One foreign chunk is placed before the save and one after it. Loading closes foreign chunks
// without reading them, asks the script's chunk for micro-chunks until none is left, and stops
// when no chunk remains.
TEST_F(Scripts, a_watch_script_saves_one_empty_chunk_and_loads_past_foreign_ones) {
    ScriptClass* script = New_Script();
    ASSERT_NE(script, nullptr);
    ChunkStream stream;
    stream.Chunks.push_back({0x11111111, {{1, {9, 9, 9, 9}}}});
    Script_Save_Fields(script, stream.Save_Handle());
    stream.Chunks.push_back({0x22222222, {}});
    EXPECT_EQ(stream.Log, (std::vector<std::string>{"begin 63736176", "end"}));
    ASSERT_EQ(stream.Chunks.size(), 3u);
    EXPECT_EQ(std::memcmp(&stream.Chunks[1].Id, "vasc", 4), 0);
    EXPECT_TRUE(stream.Chunks[1].Micro.empty());

    stream.Rewind();
    Script_Load_Fields(script, stream.Load_Handle());
    EXPECT_EQ(stream.Log, (std::vector<std::string>{"open 11111111", "close", "open 63736176",
                                                    "open-micro none", "close", "open 22222222",
                                                    "close", "open none"}));
    // The streamed message is built only when the expectation fails, which is when Errors holds an
    // entry.
    EXPECT_TRUE(stream.Errors.empty()) << stream.Errors.front();
    Delete(script);
}

// Saving writes one micro-chunk per registered field, with its id and byte size. Loading fills
// Health and Tag back in, skips the unknown id 9 without reading, and leaves Spare at 42 because
// its micro-chunk is gone.
TEST_F(Scripts, saved_fields_go_out_as_micro_chunks_and_come_back_into_their_fields) {
    ScriptRegistrant<Saving_Script> saving("Saving_Script", "");
    auto* script = static_cast<Saving_Script*>(New_Script("Saving_Script"));
    ASSERT_NE(script, nullptr);
    script->Health = 250;
    std::memcpy(script->Tag, "tag-1", 6);

    ChunkStream stream;
    Script_Save_Fields(script, stream.Save_Handle());
    EXPECT_EQ(stream.Log, (std::vector<std::string>{"begin 63736176", "micro 1 4", "micro 2 6",
                                                    "micro 7 4", "end"}));
    ASSERT_EQ(stream.Chunks.size(), 1u);
    ChunkStream::Chunk& saved = stream.Chunks[0];
    // The spare field goes missing from the data and an unknown one appears, and
    // foreign chunks with a micro-chunk of a known id come before and after.
    saved.Micro.erase(saved.Micro.begin() + 2);
    saved.Micro.push_back({9, {1, 2, 3}});
    // This foreign chunk holds a micro-chunk with id 1 and the one after it holds id 2; either, if
    // read, would overwrite Health or Tag and break the checks below.
    stream.Chunks.insert(stream.Chunks.begin(), {0x0bad0bad, {{1, {7, 7, 7, 7}}}});
    stream.Chunks.push_back({0x0bad0bad, {{2, {'b', 'a', 'd', '!', '!', 0}}}});

    script->Health = -1;
    std::memcpy(script->Tag, "xxxxx", 6);
    script->Spare = 42;
    stream.Rewind();
    Script_Load_Fields(script, stream.Load_Handle());
    EXPECT_EQ(script->Health, 250);
    EXPECT_STREQ(script->Tag, "tag-1");
    EXPECT_EQ(script->Spare, 42);
    EXPECT_EQ(stream.Log,
              (std::vector<std::string>{
                  "open bad0bad", "close", "open 63736176", "open-micro 1", "read 4", "close-micro",
                  "open-micro 2", "read 6", "close-micro", "open-micro 9", "close-micro",
                  "open-micro none", "close", "open bad0bad", "close", "open none"}));
    EXPECT_TRUE(stream.Errors.empty()) << stream.Errors.front();
    Delete(script);
}

// Id 1 with no bytes: the load still tries a 4-byte read, the stream logs an error, and Health
// keeps 250.
TEST_F(Scripts, an_empty_micro_chunk_loads_nothing_into_its_field) {
    ScriptRegistrant<Saving_Script> saving("Saving_Script", "");
    auto* script = static_cast<Saving_Script*>(New_Script("Saving_Script"));
    ASSERT_NE(script, nullptr);
    script->Health = 250;
    ChunkStream stream;
    stream.Chunks.push_back({0x63736176, {{1, {}}}}); // "vasc", the health with no bytes
    Script_Load_Fields(script, stream.Load_Handle());
    EXPECT_EQ(script->Health, 250);
    EXPECT_EQ(stream.Log,
              (std::vector<std::string>{"open 63736176", "open-micro 1", "read 4", "close-micro",
                                        "open-micro none", "close", "open none"}));
    EXPECT_EQ(stream.Errors, std::vector<std::string>{"read past the end of a micro-chunk"});
    Delete(script);
}

TEST_F(Scripts, a_factory_leaves_the_registry_wherever_it_stands) {
    // The library's own registrant is there from the start, last in the list.
    ScriptFactory* library = ScriptRegistry;
    while (library && library->Next)
        library = library->Next;
    ASSERT_NE(library, nullptr);
    EXPECT_STREQ(library->Name, "Brask_Tarnwick");
    EXPECT_STREQ(library->ParameterSpec, "");
    // Word 4 is zero for the last factory, word 8 holds the name's address and word 12 the
    // parameter spec's, where the server reads them.
    EXPECT_EQ(Word_At(library, 4), 0u);
    EXPECT_EQ(Word_At(library, 8), Word_Of(library->Name));
    EXPECT_EQ(Word_At(library, 12), Word_Of(library->ParameterSpec));

    auto names = [] {
        std::string list;
        for (ScriptFactory* f = ScriptRegistry; f; f = f->Next)
            list += std::string(f->Name) + " ";
        return list;
    };
    auto* a = new ScriptRegistrant<ScriptImpClass>("A", "");
    auto* b = new ScriptRegistrant<ScriptImpClass>("B", "");
    auto* c = new ScriptRegistrant<ScriptImpClass>("brask_tarnwick", "");
    ASSERT_TRUE(a && b && c);
    EXPECT_TRUE(Block_Is_Live(b)) << "a factory lives in the server's memory";
    // Newest first: c, then b, then a, then the library's own registrant.
    EXPECT_EQ(names(), "brask_tarnwick B A Brask_Tarnwick ");
    // Lookup walks from the head, so a newer factory whose name matches in another case hides the
    // library's.
    EXPECT_EQ(Script_Factory_Named("BRASK_TARNWICK"), c) << "the first match wins";

    // b is unlinked from the middle, c from the head and a from just before the library's; each
    // time the rest of the list stays linked.
    Destroy_Factory(b, Destroy_Free_Block);
    EXPECT_FALSE(Block_Is_Live(b));
    EXPECT_EQ(names(), "brask_tarnwick A Brask_Tarnwick ");
    // As the server's ::delete does: flags 0, then its own free of the result.
    Release(Destroy_Factory(c, 0));
    EXPECT_EQ(names(), "A Brask_Tarnwick ");
    EXPECT_EQ(Script_Factory_Named("BRASK_TARNWICK"), library);
    Destroy_Factory(a, Destroy_Free_Block);
    EXPECT_EQ(names(), "Brask_Tarnwick ");
}

// Slot 1 takes no arguments and returns a new script in EAX whose factory word points back at this
// factory.
TEST_F(Scripts, a_factorys_table_is_slot_0_then_build_script_as_the_servers_is) {
    auto* factory = new ScriptRegistrant<ScriptImpClass>("Plain_Script", "");
    ASSERT_NE(factory, nullptr);
    const RawCall built = Raw_Thiscall(Table_Of(factory)[1], factory, {});
    EXPECT_EQ(built.Popped, 0u);
    auto* script = reinterpret_cast<ScriptClass*>(static_cast<uintptr_t>(built.Eax));
    ASSERT_TRUE(Block_Is_Live(script)) << "slot 1 gave no new block";
    EXPECT_EQ(Word_At(script, Factory_Word), Word_Of(factory));
    EXPECT_STREQ(Script_Name(script), "Plain_Script");
    Delete(script);
    Destroy_Factory(factory, Destroy_Free_Block);
    EXPECT_FALSE(Block_Is_Live(factory));
}

} // namespace
