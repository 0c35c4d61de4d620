// Where the engine's JSON blocks come from (through JsonAllocator): the chunks that hold a parsed
// document's values and the stacks of its parsers and writers. A block that cannot be had throws
// std::bad_alloc. JsonReader::Parse catches it and refuses the text; anywhere else it reaches the
// caller as a failed allocation of a standard container would.
#pragma once

#include <cstddef>

namespace Tolvane::Core {

class JsonMemory {
public:
    JsonMemory() = delete;

    // A block of `bytes` from malloc (released with free, as RapidJSON does).
    static void* Allocate(size_t bytes);
    // block (null, or from Allocate or Resize, of oldBytes) grown or shrunk to `bytes` as
    // realloc does; 0 bytes releases it and gives null. When it throws, block is left as it was.
    static void* Resize(void* block, size_t oldBytes, size_t bytes);

    // While one lives, the memory this thread asks for (each block's size, and what a resize
    // adds) may add up to at most `bytes`; the request that would pass them fails as if memory
    // had run out. A test forces the failure with it at any point of a parse.
    class Limit {
    public:
        explicit Limit(size_t bytes);
        ~Limit();
        Limit(const Limit&) = delete;
        Limit& operator=(const Limit&) = delete;

    private:
        bool mOuterActive;
        size_t mOuterLeft;
    };
};

}  // namespace Tolvane::Core
