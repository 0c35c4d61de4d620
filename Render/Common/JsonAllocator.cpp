/*
 * Passes RapidJSON's requests for memory to JsonMemory, which throws instead of returning null,
 * and releases blocks with free to match its malloc.
 */
#include "Render/Common/JsonAllocator.h"

#include <cstdlib>

#include "Render/Common/JsonMemory.h"

namespace Tolvane::Core {

void* JsonAllocator::Malloc(size_t size) {
    if (size == 0) return nullptr;
    return JsonMemory::Allocate(size);
}

void* JsonAllocator::Realloc(void* block, size_t oldSize, size_t newSize) {
    return JsonMemory::Resize(block, oldSize, newSize);
}

void JsonAllocator::Free(void* block) { std::free(block); }

}  // namespace Tolvane::Core
