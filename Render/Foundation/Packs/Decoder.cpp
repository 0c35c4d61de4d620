/*
 * Turns a pack file back into its plain body. The file is read front to back as header, entry
 * record and body, and the header then supplies what is needed to unscramble the other two. Each
 * decode overwrites the header and entry members, even when the body goes to a caller's string, so
 * one Decoder must not decode on two threads at once.
 */
#include "Render/Foundation/Packs/Decoder.h"

#include "Render/Foundation/Packs/PackFileIO.h"
#include "Render/Log/corelog/ZELog.h"

using namespace Tolvane::Core;

namespace {

// Reads the header at the start of a file of `length` bytes; false when the file is shorter,
// lacks the magic or holds no entry.
bool readHeader(FILE* file, uint64_t length, PackFormat::Header& header) {
    return length >= header.size() && PackFileIO::readExact(file, header.data(), header.size()) &&
           PackFormat::hasMagic(header.data()) &&
           PackFormat::readInt32(header.data() + PackFormat::kEntryCountAt) >= 1;
}

}  // namespace

// Only the header is examined, so a pack that passes can still be refused by decodePack for its
// size, entry or body.
bool Decoder::validatePack(const std::string& path) {
    uint64_t length = 0;
    PackFileIO::File file = PackFileIO::openForReading(path, length);
    PackFormat::Header header{};
    return file && readHeader(file.get(), length, header);
}

bool Decoder::decodePack(const std::string& path, std::string& data, uint64_t& size,
                         bool* tooLarge) {
    // Cleared before anything can fail, so an early return never leaves an earlier result behind.
    data.clear();
    size = 0;
    uint64_t length = 0;
    PackFileIO::File file = PackFileIO::openPack(path, length, tooLarge);
    if (!file) return false;
    if (!readHeader(file.get(), length, mHeader)) {
        ZELogWarn("Not a version-1 pack: %s", path.c_str());
        return false;
    }
    if (length < PackFormat::kBodyStart ||
        !PackFileIO::readExact(file.get(), mEntry.data(), mEntry.size())) {
        ZELogWarn("Damaged pack (entry record cut short): %s", path.c_str());
        return false;
    }
    mShift = PackFormat::shiftForSeed(mHeader[PackFormat::kShiftSeedAt]);
    // The body length below is readable only after this step; true selects unscrambling, where the
    // encoder passes false.
    PackFormat::scrambleEntry(mHeader, mEntry.data(), true);

    // The length comes from the file itself: check it against what is really there before
    // allocating or reading anything.
    const int32_t bodyLength = PackFormat::readInt32(mEntry.data() + PackFormat::kBodyLengthAt);
    // Cannot wrap, because files shorter than kBodyStart were refused above.
    const uint64_t available = length - PackFormat::kBodyStart;
    // The sign is tested before the cast, which would turn a negative length into a huge one.
    // Extra bytes after the body are accepted.
    if (bodyLength < 0 || static_cast<uint64_t>(bodyLength) > available) {
        ZELogWarn("Damaged pack (body length %d, %llu bytes follow): %s", bodyLength,
                  static_cast<unsigned long long>(available), path.c_str());
        return false;
    }
    data.resize(static_cast<size_t>(bodyLength));
    if (!PackFileIO::readExact(file.get(), data.data(), data.size())) {
        ZELogWarn("Damaged pack (body cannot be read): %s", path.c_str());
        // The string was already resized, so it has to be emptied again.
        data.clear();
        return false;
    }
    PackFormat::scrambleBody(mHeader, reinterpret_cast<unsigned char*>(data.data()), data.size(),
                             true);
    size = data.size();
    return true;
}

bool Decoder::decodePack(const std::string& path) { return decodePack(path, mData, mSize); }

bool Decoder::unpack(const std::string& path) const {
    // A pack with an empty body decodes successfully but has nothing to write, so it ends here
    // too.
    if (mSize == 0) return false;
    const PackFileIO::Piece piece{mData.data(), static_cast<size_t>(mSize)};
    return PackFileIO::writeWhole(path, &piece, 1);
}
