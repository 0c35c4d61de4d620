// Settings that every use of RapidJSON in the engine shares; the build force-includes this file
// into every translation unit so that no RapidJSON header is ever seen without them.
#pragma once

// RapidJSON asserts on misuse (for example GetInt on a string). Templates are downloaded content
// and readers type-check every member, so a slip must never abort the process: the assertion
// becomes a no-op that does not evaluate its argument.
#ifndef RAPIDJSON_ASSERT
#define RAPIDJSON_ASSERT(x) ((void)sizeof(x))
#endif

#ifndef RAPIDJSON_HAS_STDSTRING
#define RAPIDJSON_HAS_STDSTRING 1
#endif

#include <rapidjson/allocators.h>
#include <rapidjson/internal/stack.h>

#include "Render/Common/JsonMemory.h"

// RapidJSON never checks the blocks its default allocator returns: a document whose pool cannot
// get a chunk, or a parser or writer whose stack cannot grow, is written through a null pointer
// and the process ends. The two members through which the default allocators take memory from
// the system (a chunk of a document's pool, the block of a stack) take it from JsonMemory
// instead, which throws std::bad_alloc when it cannot be had. Each leaves its object as it was
// when it throws, so the unwinding frees what was built; JsonReader::Parse turns it into a
// refusal. They are specialisations for the default allocator, declared here before any use so
// that every translation unit sees the same ones.
namespace rapidjson {

template <>
inline bool MemoryPoolAllocator<CrtAllocator>::AddChunk(size_t capacity) {
    if (!baseAllocator_) ownBaseAllocator_ = baseAllocator_ = RAPIDJSON_NEW(CrtAllocator());
    // Released by the base allocator's Free (free), like the chunks RapidJSON makes itself.
    void* block =
        Tolvane::Core::JsonMemory::Allocate(RAPIDJSON_ALIGN(sizeof(ChunkHeader)) + capacity);
    ChunkHeader* chunk = static_cast<ChunkHeader*>(block);
    chunk->capacity = capacity;
    chunk->size = 0;
    chunk->next = chunkHead_;
    chunkHead_ = chunk;
    return true;
}

namespace internal {

template <>
inline void Stack<CrtAllocator>::Resize(size_t newCapacity) {
    const size_t size = GetSize();
    stack_ =
        static_cast<char*>(Tolvane::Core::JsonMemory::Resize(stack_, GetCapacity(), newCapacity));
    stackTop_ = stack_ + size;
    stackEnd_ = stack_ + newCapacity;
}

}  // namespace internal

}  // namespace rapidjson
