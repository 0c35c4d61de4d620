// Process-wide identifiers for objects, files and temporary names.
//
// An identifier is "<15 random letters and digits>-<seconds since the epoch>-<counter>". The
// random part comes from the operating system's random source on every call, so identifiers made
// within the same second differ in it too; the counter alone already keeps identifiers of one
// process distinct. All functions may be called from any thread.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string>

namespace Tolvane::Core {

class Unique {
public:
    // Next counter value that GenerateID hands out; starts at 1.
    static std::atomic<uint64_t> kUniqueCounter;
    // Message counter, cycling through 1 to 255.
    static std::atomic<uint64_t> kMsgCounter;
    // The 62 characters of the random part.
    static const char alphanum[];

    static std::string GenerateID();
    // Increments the counter and returns its new value in decimal.
    static std::string getUniqueCounter();
    // 1, 2, ..., 255, 1, ...
    static uint64_t getMsgCounter();
    // length - 1 random characters of the table and a NUL at length - 1; nothing for a null
    // buffer or a length of 0.
    static void genRandom(char* buffer, size_t length);

    // "<random>-<seconds>-<value of counter before increment>": shared with the audio engine's
    // identifiers, which use their own counter.
    static std::string GenerateIDWithCounter(std::atomic<uint64_t>& counter);
};

}  // namespace Tolvane::Core
