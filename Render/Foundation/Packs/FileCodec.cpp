/*
 * Chooses between plain reading and the two pack forms. A caller has getFileCodecVersion classify
 * the file from its first bytes and its length, then builds a codec with the answer. decodePack
 * trusts that version and fills mData and mSize, which unpack writes out and takeData hands over.
 * Packing uses a fresh writer object and leaves the decoded bytes alone.
 */
#include "Render/Foundation/Packs/FileCodec.h"

#include <algorithm>
#include <utility>

#include "Render/Foundation/Packs/Decoder.h"
#include "Render/Foundation/Packs/Encoder.h"
#include "Render/Foundation/Packs/FileAES.h"
#include "Render/Foundation/Packs/PackFileIO.h"
#include "Render/Foundation/Packs/PackFormat.h"
#include "Render/Log/corelog/ZELog.h"

using namespace Tolvane::Core;

FileCodec::FileCodec(FileCodecVersion version) : mVersion(version) {}

FileCodecVersion FileCodec::getFileCodecVersion(const std::string& path) {
    uint64_t length = 0;
    PackFileIO::File file = PackFileIO::openForReading(path, length);
    // A file that cannot be opened also counts as Plain, so the failure surfaces later, when
    // decodePack tries to read it.
    if (!file || length < PackFormat::kHeaderSize) return FileCodecVersion::Plain;

    // The first bytes are either a version-1 header and record or a version-2 header: both
    // layouts are checked on the same bytes.
    unsigned char start[PackFormat::kBodyStart] = {};
    // Between 16 and 76 bytes are read. The rest of start stays zero, so the fields of a short
    // file can be read below without touching unset bytes.
    const size_t have = static_cast<size_t>(std::min<uint64_t>(length, sizeof start));
    if (!PackFileIO::readExact(file.get(), start, have) || !PackFormat::hasMagic(start)) {
        return FileCodecVersion::Plain;
    }
    const bool scrambled = PackFormat::readInt32(start + PackFormat::kEntryCountAt) >= 1;

    // Offset 8 of a version-2 pack is random key material, so its version field is checked
    // first. Offset 24 of a version-1 pack lies inside its scrambled name, so a 2 there can
    // happen by chance: a version-1 pack whose body exactly fills the file (as every written
    // one does) keeps its version.
    const uint64_t cipherSize =
        length >= PackFormat::kAESHeaderSize ? length - PackFormat::kAESHeaderSize : 0;
    // A 60-byte file leaves 32 bytes after the header, two blocks, and fits; a 100-byte file
    // leaves 72 and does not.
    const bool aesShaped =
        cipherSize > 0 && cipherSize % 16 == 0 &&
        PackFormat::readInt32(start + PackFormat::kVersionAt) == PackFormat::kAESVersion;
    if (aesShaped) {
        bool consistentScrambled = false;
        // A version-1 pack holds at least its header and record, 76 bytes; anything shorter cannot
        // be one.
        if (scrambled && have == sizeof start) {
            PackFormat::Header header{};
            PackFormat::Entry entry{};
            std::copy(start, start + header.size(), header.begin());
            std::copy(start + header.size(), start + sizeof start, entry.begin());
            // A 172-byte file fits both forms: 144 bytes after a version-2 header are nine blocks,
            // and 96 remain after a version-1 record. It stays Scrambled only if the record
            // unscrambles to a body length of 96. Negative lengths are ruled out before the cast,
            // which would make them huge, and the subtraction cannot wrap because 76 bytes were
            // read.
            const int32_t bodyLength = PackFormat::bodyLengthOfScrambledEntry(header, entry);
            consistentScrambled = bodyLength >= 0 && static_cast<uint64_t>(bodyLength) ==
                                                         length - PackFormat::kBodyStart;
        }
        if (!consistentScrambled) return FileCodecVersion::AES;
    }
    return scrambled ? FileCodecVersion::Scrambled : FileCodecVersion::Plain;
}

bool FileCodec::decodePack(const std::string& path) {
    mData.clear();
    mSize = 0;
    mTooLarge = false;
    switch (mVersion) {
        case FileCodecVersion::AES: {
            FileAES reader;
            return reader.decodePack(path, mData, mSize, &mTooLarge);
        }
        case FileCodecVersion::Scrambled: {
            Decoder reader;
            return reader.decodePack(path, mData, mSize, &mTooLarge);
        }
        case FileCodecVersion::Plain:
            if (!PackFileIO::readWhole(path, mData, &mTooLarge)) {
                // A refusal for size is not logged here; the caller learns of it from tooLarge().
                if (!mTooLarge) ZELogWarn("File cannot be read: %s", path.c_str());
                return false;
            }
            mSize = mData.size();
            return true;
    }
    return false;
}

bool FileCodec::unpack(const std::string& path) const {
    // An empty decoded file also ends here, as does a codec emptied by takeData, and whatever is
    // at path stays untouched.
    if (mSize == 0) return false;
    const PackFileIO::Piece piece{mData.data(), static_cast<size_t>(mSize)};
    return PackFileIO::writeWhole(path, &piece, 1);
}

bool FileCodec::createPack(const std::string& folder, const std::string& fileName,
                           const std::string& outPath) const {
    switch (mVersion) {
        case FileCodecVersion::AES: {
            FileAES writer;
            return writer.createPack(folder, fileName, outPath);
        }
        case FileCodecVersion::Scrambled: {
            Encoder writer;
            return writer.createPack(folder, fileName, outPath);
        }
        case FileCodecVersion::Plain:
            break;
    }
    return false;
}

std::string FileCodec::takeData() {
    std::string data = std::move(mData);
    // A moved-from string has unspecified content, so it is cleared to keep it in step with mSize.
    mData.clear();
    mSize = 0;
    return data;
}
