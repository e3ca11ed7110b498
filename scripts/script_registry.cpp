/*
 * Keeps the script-factory registry headed by ScriptRegistry. Each factory links itself at the
 * head when built, so a later factory with the same name is found first, and it unlinks itself on
 * either teardown path.
 */
#include "scripts/script_registry.h"

#include "engine/ascii.h"

ScriptFactory* ScriptRegistry = nullptr;

ScriptFactory::ScriptFactory(const char* name, const char* parameter_spec)
    : Next(ScriptRegistry), Name(name), ParameterSpec(parameter_spec) {
    ScriptRegistry = this;
}

ScriptFactory::~ScriptFactory() {
    Leave_Registry();
}

void* THISCALL ScriptFactory::Destroy(unsigned flags) {
    Leave_Registry();
    if (flags & Script_Destroy_Free_Block)
        Plugin_Free(this);
    return this;
}

void ScriptFactory::Leave_Registry() {
    // Walking link addresses unlinks the head and inner entries alike; a factory not in the list
    // only has its texts cleared.
    for (ScriptFactory** link = &ScriptRegistry; *link; link = &(*link)->Next)
        if (*link == this) {
            *link = Next;
            break;
        }
    Name = nullptr;
    ParameterSpec = nullptr;
}

ScriptFactory* Script_Factory_Named(const char* name) {
    if (!name)
        return nullptr;
    for (ScriptFactory* factory = ScriptRegistry; factory; factory = factory->Next)
        if (factory->Name && Ascii_Equal_Ignoring_Case(factory->Name, name))
            return factory;
    return nullptr;
}
