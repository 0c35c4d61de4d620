// Byte layout and scrambling rules of the two template pack forms, shared by their writers and
// readers (Encoder, Decoder, FileAES, FileCodec).
//
// Both forms start with the magic "TLATA\0"; integers are little-endian.
//
// Version 1: a 16-byte header (magic, period p at 6, entry count at 8, direction flag at 12,
// shift seed at 13), one 60-byte entry record (name field of 52 bytes, body length at 52, body
// offset at 56) and the body, record and body scrambled byte by byte with a shift derived from
// the seed.
//
// Version 2: a 28-byte header (magic, sign flag at 6, 16 key-seed bytes at 7, key offset at 23,
// version 2 at 24) and the file encrypted with AES-128-ECB and PKCS#5 padding. The key is
// derived from the header itself, so the form hides the content from casual viewing only: anyone
// with the file can decode it.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <random>

namespace Tolvane::Core::PackFormat {

inline constexpr unsigned char kMagic[] = {'T', 'L', 'A', 'T', 'A', 0};
inline constexpr size_t kMagicSize = sizeof kMagic;

// Version 1.
inline constexpr size_t kHeaderSize = 16;
inline constexpr size_t kPeriodAt = 6;
inline constexpr size_t kEntryCountAt = 8;
inline constexpr size_t kDirectionAt = 12;
inline constexpr size_t kShiftSeedAt = 13;
inline constexpr size_t kEntrySize = 60;
inline constexpr size_t kNameFieldSize = 52;  // zero-terminated, so names hold at most 51 bytes
inline constexpr size_t kBodyLengthAt = 52;
inline constexpr size_t kBodyOffsetAt = 56;
inline constexpr size_t kBodyStart = kHeaderSize + kEntrySize;  // the body follows the record
inline constexpr int kMaxPeriod = 8;

// Version 2.
inline constexpr size_t kSignAt = 6;
inline constexpr size_t kKeySeedAt = 7;
inline constexpr size_t kKeySize = 16;
inline constexpr size_t kKeyOffsetAt = 23;
inline constexpr size_t kVersionAt = 24;
inline constexpr size_t kAESHeaderSize = 28;
inline constexpr int32_t kAESVersion = 2;

using Header = std::array<unsigned char, kHeaderSize>;
using Entry = std::array<unsigned char, kEntrySize>;
using AESHeader = std::array<unsigned char, kAESHeaderSize>;
using Key = std::array<unsigned char, kKeySize>;

// The free choices of a version-1 writer.
struct ScrambleSettings {
    uint8_t period = 1;     // header byte 6; readers take it as signed
    uint8_t direction = 0;  // 0 or 1
    uint8_t shiftSeed = 1;  // 1..127 as the writer draws it
};

// The free choices of a version-2 writer.
struct KeySettings {
    uint8_t sign = 0;  // 0 or 1
    Key keySeed{};
    uint8_t keyOffset = 1;  // 1..255 as the writer draws it
};

bool hasMagic(const unsigned char* bytes);
int32_t readInt32(const unsigned char* bytes);
void writeInt32(unsigned char* bytes, int32_t value);

// The 8-bit amount behind a shift seed or a key offset (always odd, so never 0).
uint8_t shiftForSeed(uint8_t seed);

Header makeHeader(const ScrambleSettings& settings);
AESHeader makeAESHeader(const KeySettings& settings);
// The AES key of a version-2 pack: each key-seed byte plus the amount derived from the key
// offset, or minus it when the sign flag is 0.
Key deriveKey(const unsigned char* aesHeader);

// Scrambling of version 1. The writer's direction: record bytes all − s (flag 0), or − s at
// multiples of the period and + s elsewhere (flag 1); body bytes all − s (flag 0), or + s at
// multiples and − s elsewhere (flag 1). `reverse` applies the exact inverse, for readers. The
// header supplies period, direction and seed.
void scrambleEntry(const Header& header, unsigned char* entry, bool reverse);
void scrambleBody(const Header& header, unsigned char* body, size_t length, bool reverse);

// Body length stored in a still scrambled record.
int32_t bodyLengthOfScrambledEntry(const Header& header, const Entry& entry);

// The bytes of a pack of the given version (1 or 2) holding a file of fileBytes bytes: version 1
// its header, record and body; version 2 its header and the body padded to whole AES blocks
// (PKCS#5 adds 1 to 16 bytes). 0 for another version.
uint64_t packSize(int version, uint64_t fileBytes);

// Random choices of the writers (not secret: the results are written into the pack).
ScrambleSettings randomScrambleSettings();
KeySettings randomKeySettings();

}  // namespace Tolvane::Core::PackFormat
