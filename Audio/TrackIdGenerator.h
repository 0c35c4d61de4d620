// Fresh track ids of the form "<15 random characters>-<seconds since 1970>-<counter>", the counter
// process-wide and incremented on every call, so two ids are never equal within a process.
#pragma once

#include <string>

namespace Tolvane {
namespace Audio {

class TrackIdGenerator {
public:
    static std::string generateId();
};

}  // namespace Audio
}  // namespace Tolvane
