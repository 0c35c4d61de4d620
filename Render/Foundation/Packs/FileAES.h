// Reads and writes version-2 template packs: the file encrypted with AES-128-ECB and PKCS#5
// padding under a key derived from the pack's own header (see PackFormat.h). The key travels
// with the file, so this keeps content from casual viewing only; it is not protection.
#pragma once

#include <cstdint>
#include <string>

#include "Render/Foundation/Packs/PackFormat.h"

class FileAES {
public:
    // Packs folder/fileName into outPath with a randomly drawn header.
    bool createPack(const std::string& folder, const std::string& fileName,
                    const std::string& outPath);
    // The same with the given header choices.
    bool createPack(const std::string& folder, const std::string& fileName,
                    const std::string& outPath,
                    const Tolvane::Core::PackFormat::KeySettings& settings);

    // Decrypts the pack into `data` (emptied first) and its plain length into `size`. False,
    // with `data` empty, when the file cannot be opened, lacks the magic, is shorter than its
    // header, its cipher text is not a positive multiple of 16 bytes or its padding is invalid.
    // The pack file itself may hold at most WorkLimits::kMaxTemplateFileBytes; tooLarge, when
    // given, tells that refusal apart.
    bool decodePack(const std::string& path, std::string& data, uint64_t& size,
                    bool* tooLarge = nullptr);
    // The same into this object's own data and size.
    bool decodePack(const std::string& path);

    const std::string& data() const { return mData; }
    uint64_t size() const { return mSize; }

private:
    std::string mData;
    uint64_t mSize = 0;
};
