// The server's side of the calls into Tarnwick.dll, built the way the server is built: by a
// compiler in Microsoft's 32-bit ABI (clang --target=i686-pc-windows-msvc, linked with
// lld-link into msvc_server.dll, a DLL with no imports and no C runtime). The classes are
// declared here as the server's source would declare them, with a virtual destructor in
// slot 0 and vectors returned by value, so that this compiler, not our code, decides how
// every call is made: the deleting destructor's flags and what it does with its result,
// the hidden result pointer of a returned vector, the float of Dot on the x87 stack.
//
// The binary tests load this DLL beside Tarnwick.dll with the PE loader of winload/ and
// hand these exports the scripts and vector tables that Tarnwick.dll made.

// The server's game object; only its address travels.
class ScriptGameObject;

class GameObjObserverClass {
  public:
    virtual ~GameObjObserverClass();
    virtual const char* Script_Name() = 0;
    virtual void Bind_Owner(ScriptGameObject* owner) = 0;
    virtual void Unbind_Owner(unsigned int ignored) = 0;
    virtual void Notify_Created(ScriptGameObject* object) = 0;
    virtual void Notify_5(unsigned int a) = 0;
    virtual void Notify_6(unsigned int a, unsigned int b) = 0;
    virtual void Notify_7(unsigned int a, unsigned int b, unsigned int c) = 0;
    virtual void Notify_8(unsigned int a, unsigned int b, unsigned int c, unsigned int d) = 0;
    virtual void Notify_9(unsigned int a, unsigned int b) = 0;
    virtual void Notify_10(unsigned int a, unsigned int b) = 0;
    virtual void Notify_11(unsigned int a, unsigned int b, unsigned int c) = 0;
    virtual void Notify_Timer(ScriptGameObject* object, int number) = 0;
    virtual void Notify_13(unsigned int a, unsigned int b) = 0;
    virtual void Notify_14(unsigned int a, unsigned int b) = 0;
    virtual void Notify_15(unsigned int a, unsigned int b) = 0;
    virtual void Notify_16(unsigned int a, unsigned int b) = 0;
};

class ScriptClass : public GameObjObserverClass {
  public:
    virtual ~ScriptClass();
    virtual ScriptGameObject* Owner_Object() = 0;
    virtual ScriptGameObject** Owner_Field() = 0;
    virtual void Parse_Parameters(const char* text) = 0;
    virtual void Join_Parameters(char* buffer, int size) = 0;
    virtual void Save_Fields(void* save) = 0;
    virtual void Load_Fields(void* load) = 0;
    virtual void Handler_23(unsigned int a) = 0;
    virtual void Handler_24(unsigned int a) = 0;
    virtual void Post_Create() = 0;
};

class ScriptFactory {
  public:
    virtual ~ScriptFactory();
    virtual ScriptClass* Build_Script() = 0;

    ScriptFactory* Next;
    const char* Name;
    const char* ParameterSpec;
};

struct Vector3 {
    float X, Y, Z;
};
struct Vector4 {
    float X, Y, Z, W;
};

class Vector3MathFunctions {
  public:
    virtual Vector3 Add(const Vector3& a, const Vector3& b) = 0;
    virtual void Add_Out(const Vector3& a, const Vector3& b, Vector3* out) = 0;
    virtual Vector3 Subtract(const Vector3& a, const Vector3& b) = 0;
    virtual void Subtract_Out(const Vector3& a, const Vector3& b, Vector3* out) = 0;
    virtual Vector3 Scale(const Vector3& a, const float& s) = 0;
    virtual Vector3 Multiply(const Vector3& a, const Vector3& b) = 0;
    virtual void Scale_Out(const Vector3& a, const float& s, Vector3* out) = 0;
    virtual void Multiply_Out(const Vector3& a, const Vector3& b, Vector3* out) = 0;
    virtual Vector3 Divide_By_Scalar(const Vector3& a, const float& s) = 0;
    virtual Vector3 Divide(const Vector3& a, const Vector3& b) = 0;
    virtual void Divide_By_Scalar_Out(const Vector3& a, const float& s, Vector3* out) = 0;
    virtual void Divide_Out(const Vector3& a, const Vector3& b, Vector3* out) = 0;
    virtual Vector3 Product_Difference(const Vector3& a, const Vector3& b) = 0;
    virtual void Product_Difference_Out(const Vector3& a, const Vector3& b, Vector3* out) = 0;
    virtual Vector3 Normalize(const Vector3& a) = 0;
    virtual void Normalize_Out(const Vector3& a, Vector3* out) = 0;
    virtual float Dot(const Vector3& a, const Vector3& b) = 0;
    virtual void Dot_Out(const Vector3& a, const Vector3& b, float* out) = 0;
};

class Vector4MathFunctions {
  public:
    virtual Vector4 Add(const Vector4& a, const Vector4& b) = 0;
    virtual void Add_Out(const Vector4& a, const Vector4& b, Vector4* out) = 0;
    virtual Vector4 Subtract(const Vector4& a, const Vector4& b) = 0;
    virtual void Subtract_Out(const Vector4& a, const Vector4& b, Vector4* out) = 0;
    virtual Vector4 Scale(const Vector4& a, const float& s) = 0;
    virtual Vector4 Multiply(const Vector4& a, const Vector4& b) = 0;
    virtual void Scale_Out(const Vector4& a, const float& s, Vector4* out) = 0;
    virtual void Multiply_Out(const Vector4& a, const Vector4& b, Vector4* out) = 0;
    virtual Vector4 Divide_By_Scalar(const Vector4& a, const float& s) = 0;
    virtual Vector4 Divide(const Vector4& a, const Vector4& b) = 0;
    virtual void Divide_By_Scalar_Out(const Vector4& a, const float& s, Vector4* out) = 0;
    virtual void Divide_Out(const Vector4& a, const Vector4& b, Vector4* out) = 0;
};

// The server's allocator, as its operator delete reaches it; the test hands it in.
typedef void (*Free_Fn)(void* block);
static Free_Fn Server_Free;

void operator delete(void* block) noexcept {
    Server_Free(block);
}
void operator delete(void* block, unsigned int) noexcept {
    Server_Free(block);
}

#define EXPORT extern "C" __declspec(dllexport)

// No C runtime: the compiler's marker that floating point is in use.
extern "C" int _fltused = 0;

EXPORT void Set_Server_Free(Free_Fn free) {
    Server_Free = free;
}

// Slot 0, in the three ways the server's code destroys a script.
EXPORT void Delete_Script(ScriptClass* script) {
    delete script; // flag 1: the script gives its block back itself
}
EXPORT void Destroy_Script_In_Place(ScriptClass* script) {
    script->~ScriptClass(); // flag 0: the block stays the caller's
}
EXPORT void Global_Delete_Script(ScriptClass* script) {
    ::delete script; // flag 0, then operator delete of the address slot 0 returns
}

EXPORT const char* Script_Name(ScriptClass* script) {
    return script->Script_Name();
}
EXPORT void Bind_Owner(ScriptClass* script, ScriptGameObject* owner) {
    script->Bind_Owner(owner);
}
EXPORT void Unbind_Owner(ScriptClass* script) {
    script->Unbind_Owner(0);
}
EXPORT ScriptGameObject* Owner_Object(ScriptClass* script) {
    return script->Owner_Object();
}
EXPORT ScriptGameObject** Owner_Field(ScriptClass* script) {
    return script->Owner_Field();
}
EXPORT void Parse_Parameters(ScriptClass* script, const char* text) {
    script->Parse_Parameters(text);
}
EXPORT void Join_Parameters(ScriptClass* script, char* buffer, int size) {
    script->Join_Parameters(buffer, size);
}

// Every event slot once, each with its number of arguments, as the server reports events;
// gives the owner afterwards. Built without a frame pointer, this function finds its
// saved registers and its return address through ESP, so a slot that takes too much or
// too little off the stack wrecks it: the test cannot pass over one.
EXPORT ScriptGameObject* Notify_Events(ScriptClass* script, ScriptGameObject* object) {
    script->Notify_Created(object);
    script->Notify_5(5);
    script->Notify_6(6, 6);
    script->Notify_7(7, 7, 7);
    script->Notify_8(8, 8, 8, 8);
    script->Notify_9(9, 9);
    script->Notify_10(10, 10);
    script->Notify_11(11, 11, 11);
    script->Notify_Timer(object, 12);
    script->Notify_13(13, 13);
    script->Notify_14(14, 14);
    script->Notify_15(15, 15);
    script->Notify_16(16, 16);
    script->Handler_23(23);
    script->Handler_24(24);
    return script->Owner_Object();
}

EXPORT ScriptClass* Build_Script(ScriptFactory* factory) {
    return factory->Build_Script();
}
EXPORT void Destroy_Factory_In_Place(ScriptFactory* factory) {
    factory->~ScriptFactory();
}

// One slot of a vector table, by its number: a by-value form's result, an out form's
// output, or Dot's float (in out's first component) land in `out`. 0 for a number the
// table does not have. Slots 0 to 11 are alike in both tables.
template <class Math, class V>
int Common_Slot(Math* math, int slot, const V* a, const V* b, const float* s, V* out) {
    switch (slot) {
    case 0:
        *out = math->Add(*a, *b);
        return 1;
    case 1:
        math->Add_Out(*a, *b, out);
        return 1;
    case 2:
        *out = math->Subtract(*a, *b);
        return 1;
    case 3:
        math->Subtract_Out(*a, *b, out);
        return 1;
    case 4:
        *out = math->Scale(*a, *s);
        return 1;
    case 5:
        *out = math->Multiply(*a, *b);
        return 1;
    case 6:
        math->Scale_Out(*a, *s, out);
        return 1;
    case 7:
        math->Multiply_Out(*a, *b, out);
        return 1;
    case 8:
        *out = math->Divide_By_Scalar(*a, *s);
        return 1;
    case 9:
        *out = math->Divide(*a, *b);
        return 1;
    case 10:
        math->Divide_By_Scalar_Out(*a, *s, out);
        return 1;
    case 11:
        math->Divide_Out(*a, *b, out);
        return 1;
    }
    return 0;
}

EXPORT int Vector3_Slot(Vector3MathFunctions* math, int slot, const Vector3* a, const Vector3* b,
                        const float* s, Vector3* out) {
    switch (slot) {
    case 12:
        *out = math->Product_Difference(*a, *b);
        return 1;
    case 13:
        math->Product_Difference_Out(*a, *b, out);
        return 1;
    case 14:
        *out = math->Normalize(*a);
        return 1;
    case 15:
        math->Normalize_Out(*a, out);
        return 1;
    case 16:
        out->X = math->Dot(*a, *b);
        return 1;
    case 17:
        math->Dot_Out(*a, *b, &out->X);
        return 1;
    }
    return Common_Slot(math, slot, a, b, s, out);
}

EXPORT int Vector4_Slot(Vector4MathFunctions* math, int slot, const Vector4* a, const Vector4* b,
                        const float* s, Vector4* out) {
    return Common_Slot(math, slot, a, b, s, out);
}
