/*
 * Makes, recognises and opens packs by driving FileCodec, with versions passed as plain integers.
 * Packing picks the codec from the version asked for, unpacking from what the file is found to be.
 * No state is kept between calls.
 */
#include "tolvane/TLPackFile.h"

#include <cstdio>

#include "Render/Common/RegularFile.h"
#include "Render/Foundation/Packs/Encoder.h"
#include "Render/Foundation/Packs/FileCodec.h"
#include "Render/Foundation/Packs/PackFormat.h"
#include "Render/Log/corelog/ZELog.h"

static_assert(TLPackFile::kMaxVersion1NameLength == Encoder::kMaxNameLength,
              "the public name limit follows the pack format");

int64_t TLPackFile::packSize(int64_t fileBytes, int version) {
    // The unsigned cast below would turn -1 into 18446744073709551615, so a negative size is
    // answered with 0 first.
    if (fileBytes < 0) return 0;
    return static_cast<int64_t>(
        Tolvane::Core::PackFormat::packSize(version, static_cast<uint64_t>(fileBytes)));
}

int TLPackFile::packVersion(const std::string& path) {
    return static_cast<int>(FileCodec::getFileCodecVersion(path));
}

bool TLPackFile::hasPackMarker(const std::string& path) {
    unsigned char start[Tolvane::Core::PackFormat::kMagicSize] = {};
    FILE* file = Tolvane::Core::RegularFile::openStream(path, "pack");
    if (!file) return false;
    // A file shorter than the marker gives a short read and counts as unmarked.
    const bool read = std::fread(start, 1, sizeof start, file) == sizeof start;
    std::fclose(file);
    return read && Tolvane::Core::PackFormat::hasMagic(start);
}

bool TLPackFile::pack(const std::string& folder, const std::string& fileName,
                      const std::string& outPath, int version) {
    // With other versions refused here, the choice below can treat whatever is not 2 as version 1.
    if (version != 1 && version != 2) {
        ZELogError("TLPackFile: no pack version %d", version);
        return false;
    }
    const FileCodec codec(version == 2 ? FileCodecVersion::AES : FileCodecVersion::Scrambled);
    return codec.createPack(folder, fileName, outPath);
}

bool TLPackFile::unpack(const std::string& path, std::string& contents) {
    // Cleared first, so that a failure leaves the caller an empty string and not the contents of
    // an earlier call.
    contents.clear();
    const FileCodecVersion version = FileCodec::getFileCodecVersion(path);
    if (version == FileCodecVersion::Plain) {
        ZELogError("TLPackFile: %s is not a pack", path.c_str());
        return false;
    }
    FileCodec codec(version);
    if (!codec.decodePack(path)) return false;
    contents = codec.takeData();
    return true;
}
