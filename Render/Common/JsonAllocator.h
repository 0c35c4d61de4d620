// The JSON types of the engine. Every document it parses or builds, every value in one, and
// every parser stack and writer buffer takes its memory through JsonAllocator, which throws
// std::bad_alloc when a block cannot be had: RapidJSON's own allocator hands a null block on and
// the library writes through it. Nothing a document or a stack holds is changed when a block is
// refused, so the unwinding frees what was built; JsonReader::Parse turns it into a refusal of
// the text, and anywhere else it reaches the caller as a failed allocation of a standard
// container would. The blocks come from JsonMemory (malloc, and the limit tests set).
//
// Only RapidJSON's forward declarations are needed here; a file that parses, builds or writes
// includes the RapidJSON headers it uses (document.h, writer.h, stringbuffer.h...).
#pragma once

#include <rapidjson/fwd.h>

#include <cstddef>

namespace Tolvane::Core {

class JsonAllocator {
public:
    // Every block is released with Free (RapidJSON asks for it).
    static const bool kNeedFree = true;

    // A block of size bytes; null for 0 bytes (as RapidJSON expects). Throws std::bad_alloc
    // when the block cannot be had.
    void* Malloc(size_t size);
    // block (of oldSize bytes, null for none) grown or shrunk to newSize bytes, as realloc does;
    // 0 bytes releases it and gives null. Throws std::bad_alloc, block left as it was, when the
    // block cannot be had.
    void* Realloc(void* block, size_t oldSize, size_t newSize);
    static void Free(void* block);
};

// A document's pool of values, whose chunks come from JsonAllocator.
using JsonPoolAllocator = rapidjson::MemoryPoolAllocator<JsonAllocator>;
using JsonValue = rapidjson::GenericValue<rapidjson::UTF8<char>, JsonPoolAllocator>;
using JsonDocument =
    rapidjson::GenericDocument<rapidjson::UTF8<char>, JsonPoolAllocator, JsonAllocator>;
// A text being written, and the compact writer that writes into it.
using JsonStringBuffer = rapidjson::GenericStringBuffer<rapidjson::UTF8<char>, JsonAllocator>;
using JsonWriter = rapidjson::Writer<JsonStringBuffer, rapidjson::UTF8<char>, rapidjson::UTF8<char>,
                                     JsonAllocator, 0>;
// An event parser over a text, whose stack comes from JsonAllocator.
using JsonTextReader =
    rapidjson::GenericReader<rapidjson::UTF8<char>, rapidjson::UTF8<char>, JsonAllocator>;

}  // namespace Tolvane::Core
