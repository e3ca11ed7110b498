// Tarnwick.dll called by code of Microsoft's ABI: msvc_server.dll (tests/binary/msvc_server/)
// declares the script, factory and vector classes as the server's source does and lets
// that compiler make every call, so a slot whose convention differs from the server
// compiler's shows here: a deleting destructor that does not return the object, a vector
// returned the GCC way, a factory table in GCC's order.
#include "tests/binary/tarnwick_dll.h"

#include "engine/host_addresses.h"
#include "engine/vector_math.h"
#include "host/calling.h"
#include "scripts/script_class.h"
#include "standin/allocator.h"
#include "standin/server_image.h"
#include "tests/support/standin_test.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace {

// The build supplies this path as the TARNWICK_MSVC_SERVER_DLL definition; SetUp loads the DLL
// from it with the PE loader beside Tarnwick.dll.
constexpr char Msvc_Server_Dll_Path[] = TARNWICK_MSVC_SERVER_DLL;

// The server's own code, as msvc_server.dll exports it (all cdecl).
struct ServerCalls {
    // The DLL's operator delete calls the function handed in here, so it must be set before any
    // call that can destroy a script; SetUp sets it last, once every export is found.
    void (*Set_Server_Free)(void (*free)(void* block));
    void (*Delete_Script)(ScriptClass* script);
    void (*Destroy_Script_In_Place)(ScriptClass* script);
    void (*Global_Delete_Script)(ScriptClass* script);
    const char* (*Script_Name)(ScriptClass* script);
    void (*Bind_Owner)(ScriptClass* script, ServerObject owner);
    void (*Unbind_Owner)(ScriptClass* script);
    ServerObject (*Owner_Object)(ScriptClass* script);
    ServerObject* (*Owner_Field)(ScriptClass* script);
    void (*Parse_Parameters)(ScriptClass* script, const char* text);
    void (*Join_Parameters)(ScriptClass* script, char* buffer, int32_t size);
    ServerObject (*Notify_Events)(ScriptClass* script, ServerObject object);
    // The factory is passed as an untyped pointer because the tests read it out of a Tarnwick.dll
    // variable.
    ScriptClass* (*Build_Script)(void* factory);
    void (*Destroy_Factory_In_Place)(void* factory);
    // Returns 1 when the table has the slot and 0 otherwise; Check_Slots asserts the 1.
    int (*Vector3_Slot)(const void* math, int slot, const Vector3* a, const Vector3* b,
                        const float* s, Vector3* out);
    int (*Vector4_Slot)(const void* math, int slot, const Vector4* a, const Vector4* b,
                        const float* s, Vector4* out);
};

// The server's free as its operator delete reaches it, from code that keeps the stack
// aligned to 4 bytes only.
__attribute__((force_align_arg_pointer)) void Server_Free(void* block) {
    standin::Release(block);
}

// Every script the plugin asks to have destroyed, in order; SetUp clears it so each test starts
// empty.
std::vector<ScriptClass*> destroy_requests;
// Handed to Tarnwick.dll through Set_Request_Destroy_Func, so it realigns the stack for the same
// reason as Server_Free.
__attribute__((force_align_arg_pointer)) void Request_Destroy(ScriptClass* script) {
    destroy_requests.push_back(script);
}

// A word of one of Tarnwick.dll's variables.
template <class T> T Dll_Variable(const winload::PeModule* module, const char* name) {
    // Value-initialised, so a name the DLL lacks gives zero or null, which the callers assert
    // against; memcpy reads sizeof T bytes at the symbol without any alignment demand.
    T value{};
    if (const void* at = winload::Pe_Module_Symbol(module, name))
        std::memcpy(&value, at, sizeof value);
    return value;
}

class MsvcServer : public StandinTest {
  protected:
    void SetUp() override {
        // An ASSERT inside Load_Tarnwick only leaves that helper, so HasFatalFailure is checked
        // before SetUp goes on.
        StandinTest::SetUp();
        destroy_requests.clear();
        Load_Tarnwick();
        if (HasFatalFailure())
            return;
        std::string error;
        server_module_ = winload::Load_Pe_Module(Msvc_Server_Dll_Path, error);
        ASSERT_NE(server_module_, nullptr) << error;
        // Each name Find cannot resolve is appended to missing_, so one assertion reports every
        // missing export at once.
        Find(server_.Set_Server_Free, "Set_Server_Free");
        Find(server_.Delete_Script, "Delete_Script");
        Find(server_.Destroy_Script_In_Place, "Destroy_Script_In_Place");
        Find(server_.Global_Delete_Script, "Global_Delete_Script");
        Find(server_.Script_Name, "Script_Name");
        Find(server_.Bind_Owner, "Bind_Owner");
        Find(server_.Unbind_Owner, "Unbind_Owner");
        Find(server_.Owner_Object, "Owner_Object");
        Find(server_.Owner_Field, "Owner_Field");
        Find(server_.Parse_Parameters, "Parse_Parameters");
        Find(server_.Join_Parameters, "Join_Parameters");
        Find(server_.Notify_Events, "Notify_Events");
        Find(server_.Build_Script, "Build_Script");
        Find(server_.Destroy_Factory_In_Place, "Destroy_Factory_In_Place");
        Find(server_.Vector3_Slot, "Vector3_Slot");
        Find(server_.Vector4_Slot, "Vector4_Slot");
        ASSERT_EQ(missing_, "") << "not exported by " << Msvc_Server_Dll_Path;
        server_.Set_Server_Free(&Server_Free);
    }

    void TearDown() override {
        // The server DLL goes first, then Tarnwick.dll, before the base fixture's own teardown.
        winload::Unload_Pe_Module(server_module_);
        winload::Unload_Pe_Module(tarnwick_);
        StandinTest::TearDown();
    }

    // Tarnwick.dll loaded afresh: its attach handler binds against the image planted now.
    void Load_Tarnwick() {
        // Unloads the copy loaded earlier, if any, so the attach handler runs again against the
        // image planted since.
        winload::Unload_Pe_Module(tarnwick_);
        std::string error;
        {
            // What the attach handler's binding run allocates stays for the process.
            standin::KeptAllocations keep;
            tarnwick_ = winload::Load_Pe_Module(Tarnwick_Dll_Path, error);
        }
        ASSERT_NE(tarnwick_, nullptr) << error;
        // The export's address is bit-cast to the function pointer type; a missing export leaves
        // it null, which the assertion below catches.
        create_script_ = Bit_Cast<decltype(create_script_)>(
            winload::Pe_Module_Export(tarnwick_, "Create_Script"));
        set_request_destroy_ = Bit_Cast<decltype(set_request_destroy_)>(
            winload::Pe_Module_Export(tarnwick_, "Set_Request_Destroy_Func"));
        ASSERT_TRUE(create_script_ && set_request_destroy_);
    }

    ScriptClass* New_Script() {
        // EXPECT rather than ASSERT because ASSERT cannot be used in a function that returns a
        // value; callers assert the result is non-null.
        ScriptClass* script = create_script_("Brask_Tarnwick");
        EXPECT_NE(script, nullptr);
        return script;
    }

    // Value-initialised so every call pointer stays null until Find fills it.
    ServerCalls server_{};
    winload::PeModule* tarnwick_ = nullptr;
    ScriptClass* (*create_script_)(const char* name) = nullptr;
    void (*set_request_destroy_)(void (*callback)(ScriptClass* script)) = nullptr;

  private:
    template <class Fn> void Find(Fn& fn, const char* name) {
        fn = Bit_Cast<Fn>(winload::Pe_Module_Export(server_module_, name));
        if (!fn)
            missing_ += std::string(" ") + name;
    }

    winload::PeModule* server_module_ = nullptr;
    std::string missing_;
};

// Six runs, three ways times two parameter texts; equal live counts before and after mean every
// block the script held went back, and the unknown and double free counts show none went back
// wrongly.
TEST_F(MsvcServer, each_way_the_server_destroys_a_script_gives_every_block_back_once) {
    enum class Way { Delete, Explicit_Destructor, Global_Delete };
    const struct {
        const char* Name;
        Way How;
    } ways[] = {
        {"delete script", Way::Delete},
        {"script->~ScriptClass()", Way::Explicit_Destructor},
        {"::delete script", Way::Global_Delete},
    };
    for (const auto& way : ways) {
        // Each way runs with no parameters and with two, so the destructor runs both with and
        // without parsed parameter text.
        for (const char* parameters : {"", "first,second"}) {
            SCOPED_TRACE(::testing::Message() << way.Name << ", parameters '" << parameters << "'");
            const standin::AllocatorCounts before = standin::Allocator_Counts();
            ScriptClass* script = New_Script();
            ASSERT_NE(script, nullptr);
            server_.Parse_Parameters(script, parameters);
            switch (way.How) {
            case Way::Delete:
                server_.Delete_Script(script);
                break;
            case Way::Explicit_Destructor:
                // Flag 0 leaves the block allocated; the test checks it is still live and then
                // releases it itself, as the caller that owns it would.
                server_.Destroy_Script_In_Place(script);
                EXPECT_TRUE(standin::Block_Is_Live(script)) << "the block is the caller's";
                standin::Release(script);
                break;
            case Way::Global_Delete:
                // ::delete frees whatever address slot 0 returns, so a slot 0 that did not return
                // the object would show up as a free of an unknown block.
                server_.Global_Delete_Script(script);
                break;
            }
            const standin::AllocatorCounts after = standin::Allocator_Counts();
            EXPECT_EQ(after.Live, before.Live) << "blocks left live";
            EXPECT_EQ(after.Unknown_Frees, before.Unknown_Frees) << "frees of unknown blocks";
            EXPECT_EQ(after.Double_Frees, before.Double_Frees) << "blocks freed twice";
        }
    }
}

TEST_F(MsvcServer, the_servers_calls_reach_the_owner_parameter_and_event_slots) {
    ScriptClass* script = New_Script();
    ASSERT_NE(script, nullptr);
    EXPECT_STREQ(server_.Script_Name(script), "Brask_Tarnwick");

    // A remote charge with no owner or carrier link, used only as an address to bind.
    ServerObject charge = world().Add_Charge(C4_Remote, nullptr, nullptr);
    server_.Bind_Owner(script, charge);
    EXPECT_EQ(server_.Owner_Object(script), charge);
    // The field Owner_Field hands out must be the word 8 bytes into the script.
    EXPECT_EQ(static_cast<void*>(server_.Owner_Field(script)),
              static_cast<void*>(reinterpret_cast<char*>(script) + 8));
    // The plugin has no settings yet, so its two event handlers return at once.
    EXPECT_EQ(server_.Notify_Events(script, charge), charge);

    // The trailing newline is dropped: size 9 joins to "abc,defgh", nine characters plus the NUL;
    // size 8 cannot hold "defgh" and keeps "abc,"; size 2 cannot hold "abc" and gives "".
    server_.Parse_Parameters(script, "abc,defgh\n");
    const struct {
        int32_t Size;
        const char* Joined;
    } joins[] = {{9, "abc,defgh"}, {8, "abc,"}, {2, ""}};
    for (const auto& join : joins) {
        SCOPED_TRACE(::testing::Message() << "size " << join.Size);
        // size + 1 bytes for the text and its NUL, then four '#' guard bytes that Join_Parameters
        // must leave untouched.
        std::string buffer(static_cast<size_t>(join.Size) + 1 + 4, '#');
        server_.Join_Parameters(script, buffer.data(), join.Size);
        EXPECT_STREQ(buffer.c_str(), join.Joined);
        EXPECT_EQ(buffer.substr(static_cast<size_t>(join.Size) + 1), "####");
    }

    // Set before unbinding, since unbinding is what makes the script ask for its destruction
    // through this callback.
    set_request_destroy_(&Request_Destroy);
    server_.Unbind_Owner(script);
    EXPECT_EQ(server_.Owner_Object(script), nullptr);
    // Exactly one request, naming this script.
    EXPECT_EQ(destroy_requests, std::vector<ScriptClass*>{script});
    // The callback only records the request, so the test deletes the script itself.
    server_.Delete_Script(script);
}

TEST_F(MsvcServer, the_registrant_builds_scripts_and_its_destructor_takes_it_out_of_the_registry) {
    // The registry variable holds the registrant, a factory whose slot 1 builds the script.
    void* registrant = Dll_Variable<void*>(tarnwick_, "_ScriptRegistry");
    ASSERT_NE(registrant, nullptr);
    ScriptClass* script = server_.Build_Script(registrant);
    ASSERT_NE(script, nullptr);
    EXPECT_STREQ(server_.Script_Name(script), "Brask_Tarnwick");
    server_.Delete_Script(script);

    // In place, as the library's unloading destroys it: the block is not the server's.
    const size_t releases = standin::Allocator_Counts().Releases;
    server_.Destroy_Factory_In_Place(registrant);
    EXPECT_EQ(Dll_Variable<void*>(tarnwick_, "_ScriptRegistry"), nullptr);
    EXPECT_EQ(create_script_("Brask_Tarnwick"), nullptr);
    EXPECT_EQ(standin::Allocator_Counts().Releases, releases);
}

template <class V> struct VectorCase {
    const char* Name;
    // Both slots of a case must give Expected, one returning the vector by value, the other
    // writing through the out pointer.
    int By_Value, Out; // the two slots of the operation
    V A, B;
    V Expected;
};

// Components an out slot must not write keep this value.
constexpr float Untouched = -777.0f;

template <class V, class Call>
void Check_Slots(const std::vector<VectorCase<V>>& cases, const float& s, Call call) {
    // Relies on V holding only contiguous floats from X: 3 for Vector3, 4 for Vector4.
    constexpr size_t Count = sizeof(V) / sizeof(float);
    for (const VectorCase<V>& c : cases) {
        for (int slot : {c.By_Value, c.Out}) {
            SCOPED_TRACE(::testing::Message() << c.Name << ", slot " << slot);
            V out;
            // Refilled before every call so a component the slot leaves alone is seen as
            // Untouched.
            std::fill_n(&out.X, Count, Untouched);
            ASSERT_EQ(call(slot, &c.A, &c.B, &s, &out), 1);
            for (size_t i = 0; i < Count; ++i)
                EXPECT_FLOAT_EQ((&out.X)[i], (&c.Expected.X)[i]) << "component " << i;
        }
    }
}

// The slot addresses of a table object, relative to the library's base.
std::vector<uint32_t> Slot_Offsets(const winload::PeModule* module, const void* object, int count) {
    const uint32_t* table;
    // The object's first word is its table; the table's entries are 32-bit addresses.
    std::memcpy(&table, object, sizeof table);
    // Subtracting the module base makes offsets from separate loads of the library comparable.
    const uint32_t base =
        static_cast<uint32_t>(reinterpret_cast<uintptr_t>(winload::Pe_Module_Handle(module)));
    std::vector<uint32_t> offsets;
    for (int slot = 0; slot < count; ++slot)
        offsets.push_back(table[slot] - base);
    return offsets;
}

TEST_F(MsvcServer, the_vector_tables_answer_by_value_and_through_out_pointers_alike) {
    // Worked values with s = 2: the cross product case gives (2·6−3·5, 3·4−1·6, 1·5−2·4) = (−3, 6,
    // −3); unit has length 5, so normalising gives (0.6, 0, 0.8); dot gives 4+10+18 = 32; divide
    // gives 1/4, 2/5, 3/6.
    const Vector3 a3{1, 2, 3}, b3{4, 5, 6}, unit{3, 0, 4};
    const std::vector<VectorCase<Vector3>> cases3 = {
        {"add", 0, 1, a3, b3, {5, 7, 9}},
        {"subtract", 2, 3, a3, b3, {-3, -3, -3}},
        {"scale", 4, 6, a3, b3, {2, 4, 6}},
        {"multiply", 5, 7, a3, b3, {4, 10, 18}},
        {"divide by scalar", 8, 10, a3, b3, {0.5f, 1, 1.5f}},
        {"divide", 9, 11, a3, b3, {0.25f, 0.4f, 0.5f}},
        {"cross product", 12, 13, a3, b3, {-3, 6, -3}},
        {"normalize", 14, 15, unit, b3, {0.6f, 0, 0.8f}},
        {"dot", 16, 17, a3, b3, {32, Untouched, Untouched}},
    };
    const Vector4 a4{1, 2, 3, 4}, b4{4, 5, 6, 8};
    const std::vector<VectorCase<Vector4>> cases4 = {
        {"add", 0, 1, a4, b4, {5, 7, 9, 12}},
        {"subtract", 2, 3, a4, b4, {-3, -3, -3, -4}},
        {"scale", 4, 6, a4, b4, {2, 4, 6, 8}},
        {"multiply", 5, 7, a4, b4, {4, 10, 18, 32}},
        {"divide by scalar", 8, 10, a4, b4, {0.5f, 1, 1.5f, 2}},
        {"divide", 9, 11, a4, b4, {0.25f, 0.4f, 0.5f, 0.5f}},
    };
    // Used by the scale and divide-by-scalar slots, which ignore B.
    const float s = 2;

    std::vector<uint32_t> plain_slots;
    // Runs with the image planted both ways, reloading Tarnwick.dll each time; both tables must
    // give the same results.
    for (unsigned char sse : {0, 1}) {
        SCOPED_TRACE(sse ? "packed 4-vector table" : "plain 4-vector table");
        ASSERT_TRUE(standin::Plant_Server_Image({Exe_Kind_0}, sse));
        Load_Tarnwick();
        const void* math3 = Dll_Variable<const void*>(tarnwick_, "_Vector3_Math");
        const void* math4 = Dll_Variable<const void*>(tarnwick_, "_Vector4_Math");
        ASSERT_TRUE(math3 && math4);
        Check_Slots(cases3, s, [&](int slot, auto... args) {
            return server_.Vector3_Slot(math3, slot, args...);
        });
        Check_Slots(cases4, s, [&](int slot, auto... args) {
            return server_.Vector4_Slot(math4, slot, args...);
        });

        // The packed table replaces the plain one's out slots and keeps its by-value ones.
        const std::vector<uint32_t> slots = Slot_Offsets(tarnwick_, math4, 12);
        // The plain pass records its offsets; the packed pass must share by-value slot 0 and
        // differ at out slot 1.
        if (!sse) {
            plain_slots = slots;
        } else {
            EXPECT_EQ(slots[0], plain_slots[0]);
            EXPECT_NE(slots[1], plain_slots[1]);
        }
    }
}

} // namespace
