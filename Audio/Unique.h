// The audio engine's identifiers: the same form as Core::Unique::GenerateID with a counter of
// their own. The audio track manager names tracks with them.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>

namespace Tolvane::Audio {

class Unique {
public:
    // Starts at 1.
    static std::atomic<uint64_t> kUniqueCounter;

    static std::string generateId();
};

}  // namespace Tolvane::Audio
