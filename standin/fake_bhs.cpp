/*
 * Gives a test a handle on the fake library loaded by Open_Fake_Bhs, working only through the
 * library's exported control functions. Construction and destruction both call its reset, so each
 * handle starts and leaves with empty records. The queries read a count and then fetch each record
 * by index.
 */
#include "standin/fake_bhs.h"

#include "host/calling.h"

#include <cstdio>
#include <cstdlib>

namespace standin {

namespace {

// The address is looked up by name on every call. A missing name prints that name and aborts
// instead of returning null, so a wrong library stops the test at its first use.
template <class Fn> Fn Control(void* module, const char* name) {
    void* address = Exported_Function(module, name);
    if (!address) {
        std::fprintf(stderr, "fake bhs: %s is missing\n", name);
        std::abort();
    }
    return Bit_Cast<Fn>(address);
}

} // namespace

FakeBhs::FakeBhs(BhsExports exports) : module_(Open_Fake_Bhs(exports)) {
    Control<void (*)()>(module_, "Fake_Bhs_Reset")();
}

// The library stays loaded: as in the server, bhs.dll outlives the plugin, whose
// unload may still call into it after the test has let go of its handle.
FakeBhs::~FakeBhs() {
    // Resetting on the way out leaves no hooks or call records to the next handle.
    Control<void (*)()>(module_, "Fake_Bhs_Reset")();
}

void* FakeBhs::Function(const char* name) const {
    return Exported_Function(module_, name);
}

std::vector<const void*> FakeBhs::Hook_Records() const {
    std::vector<const void*> records;
    // The count is read once, before the loop; records fetched one by one by index come back in
    // the order the library numbers them.
    const int count = Control<int (*)()>(module_, "Fake_Bhs_Hook_Count")();
    for (int i = 0; i < count; ++i)
        records.push_back(Control<void* (*)(int)>(module_, "Fake_Bhs_Hook_Record")(i));
    return records;
}

std::vector<int> FakeBhs::Hook_Ids() const {
    std::vector<int> ids;
    const int count = Control<int (*)()>(module_, "Fake_Bhs_Hook_Count")();
    for (int i = 0; i < count; ++i)
        ids.push_back(Control<int (*)(int)>(module_, "Fake_Bhs_Hook_Id")(i));
    return ids;
}

std::vector<std::string> FakeBhs::Calls() const {
    std::vector<std::string> calls;
    const int count = Control<int (*)()>(module_, "Fake_Bhs_Call_Count")();
    for (int i = 0; i < count; ++i)
        calls.push_back(Control<const char* (*)(int)>(module_, "Fake_Bhs_Call")(i));
    return calls;
}

void FakeBhs::Object_Created(ServerObject object) const {
    Control<void (*)(void*)>(module_, "Fake_Bhs_Object_Created")(object);
}

} // namespace standin
