/*
 * Lends the audio counter to the Core generator, which builds the id text.
 */
#include "Audio/Unique.h"

#include "Render/Foundation/Unique.h"

namespace Tolvane::Audio {

std::atomic<uint64_t> Unique::kUniqueCounter{1};

std::string Unique::generateId() { return Core::Unique::GenerateIDWithCounter(kUniqueCounter); }

}  // namespace Tolvane::Audio
