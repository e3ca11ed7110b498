// A script's parameters and its save data, any bytes, through the script base class the
// server calls and the registry it gets the script from.
//
// Input: the parameter text up to the first NUL; after it, the save data as records: a
// byte with its two top bits set begins a chunk (odd: the chunk of a script's saved
// fields, even: a chunk of another id), any other byte a micro-chunk of id (byte & 7)
// whose length is the next byte (modulo 32), followed by its bytes.
//
// What must hold: the parameters join back within every buffer size, never writing past
// it, to the parsed text or a prefix of it; a load calls the server's commands in order
// (every chunk and micro-chunk opened is closed, nothing read outside one) and puts into
// each saved field exactly the bytes the data holds for its id, touching nothing around
// the fields; a save after it writes one chunk with every field in registration order;
// the script goes back to the server's allocator whole.
#include "fuzz/fuzz_support.h"
#include "plugin/exports.h"
#include "scripts/script_class.h"
#include "standin/chunk_stream.h"
#include "standin/script_slots.h"

#include <cstring>
#include <string>
#include <vector>

namespace {

using standin::ChunkStream;

// Joins into a buffer of `size` + 1 bytes between guards, which must stay intact.
std::string Join(ScriptClass* script, int32_t size) {
    constexpr size_t Guard = 16;
    std::vector<char> buffer(Guard + static_cast<size_t>(size) + 1 + Guard, '#');
    char* start = buffer.data() + Guard;
    standin::Script_Join_Parameters(script, start, size);
    for (size_t i = 0; i < buffer.size(); ++i)
        if (i < Guard || i >= Guard + static_cast<size_t>(size) + 1)
            fuzz::Check(buffer[i] == '#', "a join of size " + std::to_string(size) +
                                              " wrote outside its buffer at " + std::to_string(i));
    const size_t length = strnlen(start, static_cast<size_t>(size) + 1);
    fuzz::Check(length <= static_cast<size_t>(size),
                "a join of size " + std::to_string(size) + " left no terminator");
    return std::string(start, length);
}

void Check_Parameters(ScriptClass* script, const std::string& text) {
    standin::Script_Parse_Parameters(script, text.c_str());
    if (text.empty())
        return; // an empty text changes nothing
    const std::string parsed = text.back() == '\n' ? text.substr(0, text.size() - 1) : text;
    const int32_t room = static_cast<int32_t>(parsed.size());
    fuzz::Check(Join(script, room) == parsed, "the join in a buffer of its size differs");
    fuzz::Check(Join(script, room + 3) == parsed, "the join in a larger buffer differs");
    for (int32_t size = 0; size < room && size < 80; ++size) {
        const std::string joined = Join(script, size);
        fuzz::Check(parsed.compare(0, joined.size(), joined) == 0,
                    "the join at size " + std::to_string(size) + " is not a prefix");
    }
}

ChunkStream Save_Data(const std::string& bytes) {
    ChunkStream stream;
    size_t at = 0;
    const auto next = [&]() -> unsigned char { return at < bytes.size() ? bytes[at++] : 0; };
    while (at < bytes.size()) {
        const unsigned char b = next();
        if ((b & 0xc0) == 0xc0) {
            stream.Chunks.push_back({(b & 1) ? Saved_Fields_Chunk_Id : b, {}});
            continue;
        }
        if (stream.Chunks.empty())
            stream.Chunks.push_back({Saved_Fields_Chunk_Id, {}});
        const size_t length = next() % 32;
        ChunkStream::MicroChunk micro{b & 7u, {}};
        for (size_t i = 0; i < length && at < bytes.size(); ++i)
            micro.Bytes.push_back(next());
        stream.Chunks.back().Micro.push_back(micro);
    }
    return stream;
}

// The script's saved fields live here, between guard bytes.
struct Field {
    uint32_t id, size, offset;
};
constexpr Field Fields[] = {{1, 4, 8}, {2, 16, 20}, {3, 0, 44}, {5, 3, 52}};
constexpr size_t Area_Size = 64;
constexpr unsigned char Fill = 0xa5;

void Check_Save_Data(ScriptClass* script, const std::string& bytes) {
    auto* base = static_cast<ScriptImpClass*>(script);
    std::vector<unsigned char> area(Area_Size, Fill);
    for (const Field& f : Fields)
        fuzz::Check(base->Add_Saved_Field(area.data() + f.offset, f.size, f.id),
                    "a saved field could not be registered");

    ChunkStream load = Save_Data(bytes);
    // What the fields must hold: each micro-chunk of the fields' chunk read into the field
    // of its id, as far as both reach.
    std::vector<unsigned char> expected = area;
    for (const ChunkStream::Chunk& chunk : load.Chunks) {
        if (chunk.Id != Saved_Fields_Chunk_Id)
            continue;
        for (const ChunkStream::MicroChunk& micro : chunk.Micro)
            for (const Field& f : Fields)
                if (f.id == micro.Id && f.size && !micro.Bytes.empty())
                    std::memcpy(expected.data() + f.offset, micro.Bytes.data(),
                                std::min<size_t>(f.size, micro.Bytes.size()));
    }
    load.Rewind();
    standin::Script_Load_Fields(script, load.Load_Handle());
    for (const std::string& error : load.Errors)
        fuzz::Check(error == "read past the end of a micro-chunk", "load: " + error);
    fuzz::Check(area == expected, "the fields do not hold what the save data says, or the "
                                  "load wrote beside them");

    ChunkStream save;
    standin::Script_Save_Fields(script, save.Save_Handle());
    fuzz::Check(save.Errors.empty(), "save: " + (save.Errors.empty() ? "" : save.Errors[0]));
    fuzz::Check(save.Chunks.size() == 1 && save.Chunks[0].Id == Saved_Fields_Chunk_Id,
                "a save did not write exactly the fields' chunk");
    const auto& micro = save.Chunks[0].Micro;
    fuzz::Check(micro.size() == sizeof Fields / sizeof Fields[0], "a save lost fields");
    for (size_t i = 0; i < micro.size(); ++i) {
        const Field& f = Fields[i];
        fuzz::Check(micro[i].Id == f.id && micro[i].Bytes == std::vector<unsigned char>(
                                                                 area.begin() + f.offset,
                                                                 area.begin() + f.offset + f.size),
                    "field " + std::to_string(f.id) + " was saved wrong");
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const auto [text, save_data] = fuzz::Split_At_Nul(fuzz::Bytes(data, size));
    fuzz::StandinSession session;
    ScriptClass* script = Create_Script("Brask_Tarnwick");
    fuzz::Check(script != nullptr, "no watch script from the registry");
    Check_Parameters(script, text);
    Check_Save_Data(script, save_data);
    standin::Script_Destroy(script, standin::Destroy_Free_Block);
    return 0;
}
