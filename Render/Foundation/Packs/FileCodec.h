// The one way template files are read: plain files come back unchanged, packed ones unpacked.
//
//     FileCodec codec(FileCodec::getFileCodecVersion(path));
//     if (codec.decodePack(path)) parse(codec.text(), codec.size());
//
// Used on the template loading thread; one thread at a time per object.
#pragma once

#include <cstdint>
#include <string>

#include "Render/Foundation/Packs/FileCodecVersion.h"

class FileCodec {
public:
    explicit FileCodec(FileCodecVersion version);

    // What the file is: AES when it starts with the magic, carries version 2 at offset 24 and
    // its length fits that form (and it is not a consistent version-1 pack); Scrambled when it
    // starts with the magic and its entry count is at least 1; Plain otherwise, also when the
    // file cannot be opened.
    static FileCodecVersion getFileCodecVersion(const std::string& path);

    // Empties the data, then reads the file by this codec's version: plain files whole and
    // unchanged, packs unpacked. False (data empty) when the file cannot be opened, is larger
    // than a template file may be (WorkLimits::kMaxTemplateFileBytes, checked on the opened file
    // before it is read), the pack is damaged, or the version is unknown.
    bool decodePack(const std::string& path);
    // True when the last decodePack refused the file for its size.
    bool tooLarge() const { return mTooLarge; }

    // Writes the decoded bytes to `path`, replacing it; false when there are none or the file
    // cannot be written.
    bool unpack(const std::string& path) const;

    // Packs folder/fileName into outPath in this codec's pack form; false for Plain.
    bool createPack(const std::string& folder, const std::string& fileName,
                    const std::string& outPath) const;

    FileCodecVersion version() const { return mVersion; }
    // The decoded bytes; `text()` is the same buffer, always followed by a zero byte.
    const std::string& data() const { return mData; }
    const char* text() const { return mData.c_str(); }
    uint64_t size() const { return mSize; }
    // Hands the decoded bytes over, leaving the codec empty.
    std::string takeData();

private:
    FileCodecVersion mVersion;
    std::string mData;
    uint64_t mSize = 0;
    bool mTooLarge = false;
};
