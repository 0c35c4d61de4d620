/*
 * Builds the headers of both pack forms and does the byte arithmetic behind them. Shifts wrap
 * modulo 256, so adding the negated amount restores a byte exactly. Scrambling and key derivation
 * take their parameters from a finished header, which is how writer and reader arrive at the same
 * values. The random settings come from a generator kept per thread, so drawing them needs no
 * lock.
 */
#include "Render/Foundation/Packs/PackFormat.h"

#include <cstring>

#include "Render/Foundation/Packs/AESECB.h"

namespace Tolvane::Core::PackFormat {

namespace {

// Adds `otherDelta` to every byte and `multipleDelta` instead at the positions that are
// multiples of the period (only position 0 when the period is 0 or negative). The bulk pass is
// a plain loop the compiler vectorises; the multiples are corrected afterwards.
void shiftBytes(unsigned char* bytes, size_t length, int8_t period, uint8_t multipleDelta,
                uint8_t otherDelta) {
    if (length == 0) return;
    for (size_t i = 0; i < length; ++i)
        bytes[i] = static_cast<unsigned char>(bytes[i] + otherDelta);
    // Added on top of otherDelta, this leaves multipleDelta in total. With 87 for multiples and
    // 169 for the rest it is 174, and 169 + 174 wraps to 87.
    const auto correction = static_cast<uint8_t>(multipleDelta - otherDelta);
    if (correction == 0) return;
    // A step of length ends the loop after position 0, whereas a step of 0 would never end. The
    // early return above keeps length itself from being 0.
    const size_t step = period >= 1 ? static_cast<size_t>(period) : length;
    for (size_t i = 0; i < length; i += step) {
        bytes[i] = static_cast<unsigned char>(bytes[i] + correction);
    }
}

struct Deltas {
    uint8_t multiple;
    uint8_t other;
};

Deltas writerDeltas(const Header& header, bool forEntry) {
    const uint8_t s = shiftForSeed(header[kShiftSeedAt]);
    const auto minus = static_cast<uint8_t>(-s);
    if (header[kDirectionAt] == 0) return {minus, minus};
    // Record and body use opposite signs. With flag 1 and seed 1 the shift is 87: multiples get
    // 169 (minus 87) in the record and 87 in the body.
    return forEntry ? Deltas{minus, s} : Deltas{s, minus};
}

void scramble(const Header& header, unsigned char* bytes, size_t length, bool forEntry,
              bool reverse) {
    Deltas deltas = writerDeltas(header, forEntry);
    // Only the amounts are negated; the period stays, because the same positions must be corrected
    // in both directions.
    if (reverse) {
        deltas.multiple = static_cast<uint8_t>(-deltas.multiple);
        deltas.other = static_cast<uint8_t>(-deltas.other);
    }
    // Header byte 200 becomes period -56 here, which shiftBytes treats like 0.
    shiftBytes(bytes, length, static_cast<int8_t>(header[kPeriodAt]), deltas.multiple,
               deltas.other);
}

std::mt19937& generator() {
    // Seeded once per thread, on that thread's first draw.
    thread_local std::mt19937 engine{std::random_device{}()};
    return engine;
}

uint8_t randomByte() { return static_cast<uint8_t>(generator()() & 0xFF); }

}  // namespace

bool hasMagic(const unsigned char* bytes) { return std::memcmp(bytes, kMagic, kMagicSize) == 0; }

int32_t readInt32(const unsigned char* bytes) {
    // Each byte is widened to unsigned before shifting, so a high top byte does not shift into the
    // sign of an int. The bytes 2, 0, 0, 0 give 2 whatever the machine's byte order.
    const uint32_t value = uint32_t(bytes[0]) | (uint32_t(bytes[1]) << 8) |
                           (uint32_t(bytes[2]) << 16) | (uint32_t(bytes[3]) << 24);
    return static_cast<int32_t>(value);
}

void writeInt32(unsigned char* bytes, int32_t value) {
    const auto bits = static_cast<uint32_t>(value);
    for (int i = 0; i < 4; ++i) bytes[i] = static_cast<unsigned char>(bits >> (8 * i));
}

// An even product plus 13 is odd, also after wrapping: seed 1 gives 87, and seed 4 gives 309 - 256
// = 53. Seeds 128 apart give the same amount.
uint8_t shiftForSeed(uint8_t seed) { return static_cast<uint8_t>(seed * 74 + 13); }

Header makeHeader(const ScrambleSettings& settings) {
    Header header{};
    std::memcpy(header.data(), kMagic, kMagicSize);
    header[kPeriodAt] = settings.period;
    // One record follows the header; FileCodec needs a count of at least 1 here to recognise the
    // pack.
    writeInt32(header.data() + kEntryCountAt, 1);
    header[kDirectionAt] = settings.direction;
    header[kShiftSeedAt] = settings.shiftSeed;
    return header;
}

AESHeader makeAESHeader(const KeySettings& settings) {
    AESHeader header{};
    std::memcpy(header.data(), kMagic, kMagicSize);
    header[kSignAt] = settings.sign;
    std::memcpy(header.data() + kKeySeedAt, settings.keySeed.data(), kKeySize);
    header[kKeyOffsetAt] = settings.keyOffset;
    writeInt32(header.data() + kVersionAt, kAESVersion);
    return header;
}

Key deriveKey(const unsigned char* aesHeader) {
    uint8_t amount = shiftForSeed(aesHeader[kKeyOffsetAt]);
    // Key offset 1 gives 87, so a seed byte of 100 becomes 187, or 13 when the sign flag is 0.
    if (aesHeader[kSignAt] == 0) amount = static_cast<uint8_t>(-amount);
    Key key{};
    for (size_t i = 0; i < kKeySize; ++i) {
        key[i] = static_cast<unsigned char>(aesHeader[kKeySeedAt + i] + amount);
    }
    return key;
}

void scrambleEntry(const Header& header, unsigned char* entry, bool reverse) {
    scramble(header, entry, kEntrySize, true, reverse);
}

void scrambleBody(const Header& header, unsigned char* body, size_t length, bool reverse) {
    scramble(header, body, length, false, reverse);
}

int32_t bodyLengthOfScrambledEntry(const Header& header, const Entry& entry) {
    // Works on a copy, so the caller's record stays scrambled. The whole record is unscrambled
    // because periods are counted from its first byte.
    Entry plain = entry;
    scrambleEntry(header, plain.data(), true);
    return readInt32(plain.data() + kBodyLengthAt);
}

// The period is not drawn but follows from the seed: seed 1 gives shift 87, halved to 43, and 43 %
// 8 + 1 = 4. Readers take it from the header and do not rely on this link.
ScrambleSettings randomScrambleSettings() {
    ScrambleSettings settings;
    settings.direction = randomByte() & 1;
    settings.shiftSeed = randomByte();
    if (settings.shiftSeed == 0 || settings.shiftSeed >= 128) settings.shiftSeed = 1;
    // The shift is odd, so its low bit says nothing: take the period from the bits above it.
    settings.period =
        static_cast<uint8_t>((shiftForSeed(settings.shiftSeed) >> 1) % kMaxPeriod + 1);
    return settings;
}

KeySettings randomKeySettings() {
    KeySettings settings;
    settings.sign = randomByte() & 1;
    for (auto& byte : settings.keySeed) byte = randomByte();
    settings.keyOffset = randomByte();
    if (settings.keyOffset == 0) settings.keyOffset = 1;
    return settings;
}

uint64_t packSize(int version, uint64_t fileBytes) {
    if (version == 1) return kHeaderSize + kEntrySize + fileBytes;
    // A file of 100 bytes needs 28 + 7 * 16 = 140 bytes, and so does one of 96, since a full last
    // block is followed by a block of padding.
    if (version == 2) return kAESHeaderSize + (fileBytes / kAESBlockSize + 1) * kAESBlockSize;
    return 0;
}

}  // namespace Tolvane::Core::PackFormat
