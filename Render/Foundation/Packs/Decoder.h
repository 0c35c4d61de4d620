// Reads version-1 template packs (see PackFormat.h for the layout).
#pragma once

#include <cstdint>
#include <string>

#include "Render/Foundation/Packs/PackFormat.h"

class Decoder {
public:
    // True when the file opens, starts with the magic and its entry count is at least 1.
    static bool validatePack(const std::string& path);

    // Unscrambles the pack's body into `data` (emptied first) and its length into `size`.
    // False, with `data` empty, when the file cannot be opened, is not a version-1 pack or is
    // damaged (record cut short, body length negative or longer than the bytes that follow).
    // The pack file itself may hold at most WorkLimits::kMaxTemplateFileBytes; tooLarge, when
    // given, tells that refusal apart.
    bool decodePack(const std::string& path, std::string& data, uint64_t& size,
                    bool* tooLarge = nullptr);
    // The same into this decoder's own data and size.
    bool decodePack(const std::string& path);

    // Writes the decoded bytes to `path`, replacing it; false when there are none or the file
    // cannot be written.
    bool unpack(const std::string& path) const;

    const std::string& data() const { return mData; }
    uint64_t size() const { return mSize; }

private:
    Tolvane::Core::PackFormat::Header mHeader{};
    Tolvane::Core::PackFormat::Entry mEntry{};
    uint8_t mShift = 0;
    std::string mData;
    uint64_t mSize = 0;
};
