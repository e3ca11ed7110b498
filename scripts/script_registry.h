// The registry of script factories that the export Create_Script searches by name: a singly linked
// list, filled by static registration when the library is loaded and emptied by the
// factories' destructors when it is unloaded.
#pragma once

#include "engine/host_memory.h"
#include "scripts/script_class.h"

#include <new>
#include <type_traits>

// A registry entry. Its table is the server's too: slot 0 the server compiler's deleting
// destructor, slot 1 Build_Script. A C++ virtual destructor would take two slots of GCC's
// table (complete and deleting), so slot 0 is written out as for the scripts.
class ScriptFactory : public HostAllocated {
  public:
    // Links the factory at the head of the registry. Both texts are borrowed.
    ScriptFactory(const char* name, const char* parameter_spec);
    ScriptFactory(const ScriptFactory&) = delete;
    ScriptFactory& operator=(const ScriptFactory&) = delete;

    // Slot 0: takes the factory out of the registry; with Script_Destroy_Free_Block also
    // gives its block back to the server's allocator. Returns the object's address
    // whatever the flags.
    virtual void* THISCALL Destroy(unsigned flags);
    // Slot 1: a new, unbound script of the factory's class, or null when no block can be
    // had.
    virtual ScriptClass* THISCALL Build_Script() = 0;

    ScriptFactory* Next = nullptr;
    const char* Name;
    const char* ParameterSpec;

  protected:
    // A static registrant is destroyed in place when the library is unloaded, and leaves
    // the registry then. Not virtual (see above); a factory in the server's memory goes
    // through slot 0.
    ~ScriptFactory();

  private:
    void Leave_Registry();
};
static_assert(sizeof(ScriptFactory) == 16, "a factory is its table and three words");

// Head of the registry; null when it is empty.
extern ScriptFactory* ScriptRegistry;

// The factory of one script class.
template <class Script> class ScriptRegistrant : public ScriptFactory {
    static_assert(std::is_base_of<ScriptImpClass, Script>::value,
                  "scripts derive from ScriptImpClass");
    // Slot 0 gives a script's resources back but runs no C++ destructor (there is no
    // virtual one), so a script class must have nothing for a destructor to do.
    static_assert(std::is_trivially_destructible<Script>::value,
                  "a script class must be trivially destructible");

  public:
    using ScriptFactory::ScriptFactory;

    ScriptClass* THISCALL Build_Script() override {
        void* block = Plugin_Alloc(sizeof(Script));
        if (!block)
            return nullptr;
        Script* script = new (block) Script;
        script->Factory = this;
        script->Post_Create();
        return script;
    }
};

// The first factory whose name equals `name` with ASCII letters in either case; null for
// a null name or when there is none.
ScriptFactory* Script_Factory_Named(const char* name);
