/*
 * Turns a file into a short header followed by AES cipher text, and back again. Both directions
 * get the key by running deriveKey over the header bytes, so a pack can be read with nothing but
 * itself. Writing keeps the plain and the encrypted bytes in memory side by side, while reading
 * decrypts inside the caller's string. Failures come back as false with a logged warning.
 */
#include "Render/Foundation/Packs/FileAES.h"

#include <cstdint>
#include <cstdlib>

#include "Render/Foundation/Packs/AESECB.h"
#include "Render/Foundation/Packs/PackFileIO.h"
#include "Render/Log/corelog/ZELog.h"

using namespace Tolvane::Core;

bool FileAES::createPack(const std::string& folder, const std::string& fileName,
                         const std::string& outPath) {
    return createPack(folder, fileName, outPath, PackFormat::randomKeySettings());
}

bool FileAES::createPack(const std::string& folder, const std::string& fileName,
                         const std::string& outPath, const PackFormat::KeySettings& settings) {
    // With an empty folder, fileName is the whole path; joining them anyway would turn "a.txt"
    // into "/a.txt" at the file system root.
    const std::string source = folder.empty() ? fileName : folder + "/" + fileName;
    std::string plain;
    if (fileName.empty() || !PackFileIO::readWhole(source, plain)) {
        ZELogWarn("Cannot pack '%s': not a readable regular file", source.c_str());
        return false;
    }
    const PackFormat::AESHeader header = PackFormat::makeAESHeader(settings);
    const PackFormat::Key key = PackFormat::deriveKey(header.data());
    // Padding adds 1 to 16 bytes: a 16-byte file gives 32 bytes of cipher text, and an empty file
    // still gives 16.
    size_t cipherSize = 0;
    unsigned char* cipher =
        AES_ECB_PKCS5Padding_Encrypt(reinterpret_cast<const unsigned char*>(plain.data()),
                                     plain.size(), key.data(), &cipherSize);
    if (!cipher) {
        ZELogWarn("Cannot pack '%s': encryption failed", source.c_str());
        return false;
    }
    const PackFileIO::Piece pieces[] = {{header.data(), header.size()}, {cipher, cipherSize}};
    const bool written = PackFileIO::writeWhole(outPath, pieces, 2);
    // Freed before the result is looked at, so a failed write does not leak the buffer.
    std::free(cipher);
    if (!written) ZELogWarn("Cannot write pack '%s'", outPath.c_str());
    return written;
}

bool FileAES::decodePack(const std::string& path, std::string& data, uint64_t& size,
                         bool* tooLarge) {
    data.clear();
    size = 0;
    uint64_t length = 0;
    PackFileIO::File file = PackFileIO::openPack(path, length, tooLarge);
    if (!file) return false;
    PackFormat::AESHeader header{};
    // The order matters: the length is checked before 28 bytes are read, and the magic is compared
    // only once the header is filled.
    if (length < header.size() ||
        !PackFileIO::readExact(file.get(), header.data(), header.size()) ||
        !PackFormat::hasMagic(header.data())) {
        ZELogWarn("Not a version-2 pack: %s", path.c_str());
        return false;
    }
    const uint64_t cipherSize = length - header.size();
    // Even an empty file was padded to one block, so the shortest pack accepted is 28 + 16 = 44
    // bytes. The upper bound keeps the cast to size_t below from cutting the value.
    if (cipherSize == 0 || cipherSize % kAESBlockSize != 0 || cipherSize > SIZE_MAX / 2) {
        ZELogWarn("Damaged pack (%llu bytes of cipher text): %s",
                  static_cast<unsigned long long>(cipherSize), path.c_str());
        return false;
    }
    // Decrypt straight in the result buffer: no second copy of a large file.
    data.resize(static_cast<size_t>(cipherSize));
    // Points into data, so data must not be resized until decryption is done.
    auto* bytes = reinterpret_cast<unsigned char*>(data.data());
    const PackFormat::Key key = PackFormat::deriveKey(header.data());
    size_t plainSize = 0;
    if (!PackFileIO::readExact(file.get(), bytes, data.size()) ||
        !AES_ECB_PKCS5Padding_DecryptInPlace(bytes, data.size(), key.data(), &plainSize)) {
        ZELogWarn("Damaged pack (cipher text cannot be read or its padding is invalid): %s",
                  path.c_str());
        data.clear();
        return false;
    }
    // Cuts the padding off: a 20-byte file arrives as 32 bytes of cipher text and shrinks back to
    // 20.
    data.resize(plainSize);
    size = plainSize;
    return true;
}

bool FileAES::decodePack(const std::string& path) { return decodePack(path, mData, mSize); }
