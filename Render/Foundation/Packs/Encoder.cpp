/*
 * Builds a pack holding one file. The name is checked, an entry record is made from the name and
 * file length, and a header is made from the scramble settings. The body is then read, entry and
 * body are scrambled under that header, and the three parts are written in one call. Nothing is
 * written to the output path until every earlier step has succeeded. The header is a member
 * replaced by each run, so one Encoder must not pack on two threads at once.
 */
#include "Render/Foundation/Packs/Encoder.h"

#include <cstdint>
#include <cstring>
#include <limits>

#include "Render/Foundation/Packs/PackFileIO.h"
#include "Render/Log/corelog/ZELog.h"

using namespace Tolvane::Core;

namespace {

// The name must fit the record and name a file directly inside the folder.
bool isStorableName(const std::string& fileName) {
    return !fileName.empty() && fileName.size() <= Encoder::kMaxNameLength &&
           fileName.find('/') == std::string::npos && fileName.find('\0') == std::string::npos &&
           fileName != "." && fileName != "..";
}

// An empty folder leaves the name relative to the working directory; "a" and "a/" both give
// "a/name".
std::string joinPath(const std::string& folder, const std::string& fileName) {
    if (folder.empty()) return fileName;
    return folder.back() == '/' ? folder + fileName : folder + "/" + fileName;
}

}  // namespace

bool Encoder::createEntry(const std::string& folder, const std::string& fileName,
                          PackFormat::Entry& entry) {
    // Zeroing first leaves no stale bytes after a short name, and a refused name yields an
    // all-zero record.
    entry.fill(0);
    if (!isStorableName(fileName)) return false;
    uint64_t length = 0;
    PackFileIO::File file = PackFileIO::openForReading(joinPath(folder, fileName), length);
    // The record stores the length as a signed 32-bit number, so 2147483647 bytes is the most it
    // can describe.
    if (!file || length > static_cast<uint64_t>(std::numeric_limits<int32_t>::max())) return false;
    std::memcpy(entry.data(), fileName.data(), fileName.size());
    PackFormat::writeInt32(entry.data() + PackFormat::kBodyLengthAt, static_cast<int32_t>(length));
    // Only a placeholder: createPack fills in the real offset once it has a header.
    PackFormat::writeInt32(entry.data() + PackFormat::kBodyOffsetAt, 0);
    return true;
}

bool Encoder::createPack(const std::string& folder, const std::string& fileName,
                         const std::string& outPath) {
    return createPack(folder, fileName, outPath, PackFormat::randomScrambleSettings());
}

bool Encoder::createPack(const std::string& folder, const std::string& fileName,
                         const std::string& outPath, const PackFormat::ScrambleSettings& settings) {
    // createEntry repeats this test; doing it here first gives a bad name its own warning.
    if (!isStorableName(fileName)) {
        ZELogWarn("Cannot pack '%s': the name must be a plain file name of 1 to %zu bytes",
                  fileName.c_str(), kMaxNameLength);
        return false;
    }
    PackFormat::Entry entry{};
    if (!createEntry(folder, fileName, entry)) {
        ZELogWarn("Cannot pack '%s': no readable regular file under 2 GiB in '%s'",
                  fileName.c_str(), folder.c_str());
        return false;
    }
    mHeader = PackFormat::makeHeader(settings);
    // The body follows the header and all entry records, so its offset depends on the count stored
    // in the header.
    const int32_t count = PackFormat::readInt32(mHeader.data() + PackFormat::kEntryCountAt);
    PackFormat::writeInt32(
        entry.data() + PackFormat::kBodyOffsetAt,
        static_cast<int32_t>(PackFormat::kHeaderSize + PackFormat::kEntrySize * count));

    std::string body;
    const int32_t bodyLength = PackFormat::readInt32(entry.data() + PackFormat::kBodyLengthAt);
    // The length was recorded in an earlier opening of the file. If 100 bytes were recorded and
    // 104 are read now, the record would no longer match the body, so packing stops.
    if (!PackFileIO::readWhole(joinPath(folder, fileName), body) ||
        body.size() != static_cast<size_t>(bodyLength)) {
        ZELogWarn("Cannot pack '%s': the file cannot be read or changed while packing",
                  fileName.c_str());
        return false;
    }
    // Must come after the last access to the entry's fields, which are no longer plain numbers
    // afterwards. The header itself is written unscrambled, since the decoder needs it to undo
    // this.
    PackFormat::scrambleEntry(mHeader, entry.data(), false);
    PackFormat::scrambleBody(mHeader, reinterpret_cast<unsigned char*>(body.data()), body.size(),
                             false);

    // The order is the file layout the decoder reads back. The pieces point into the buffers
    // above, which must stay alive and unchanged until the write returns.
    const PackFileIO::Piece pieces[] = {
        {mHeader.data(), mHeader.size()}, {entry.data(), entry.size()}, {body.data(), body.size()}};
    if (!PackFileIO::writeWhole(outPath, pieces, 3)) {
        ZELogWarn("Cannot write pack '%s'", outPath.c_str());
        return false;
    }
    return true;
}
