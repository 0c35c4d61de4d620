// Template packs: the stored form of a template file, which the engine reads wherever it reads
// template files. Version 1 shifts the bytes by a per-file amount and stores the file name;
// version 2 encrypts with AES-128 under a key derived from the pack's own header. Neither form
// protects the content: anyone with the pack can unpack it. Class methods only; every method
// may be called from any thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

class TLPackFile {
public:
    TLPackFile() = delete;

    // The longest file name, in bytes, that a version-1 pack can store.
    static constexpr size_t kMaxVersion1NameLength = 51;

    // The pack form of the file: 1 or 2, or 0 for a plain file (also when it cannot be read).
    static int packVersion(const std::string& path);
    // True when the file starts with the pack marker: a pack, though possibly a damaged one.
    static bool hasPackMarker(const std::string& path);

    // The bytes a pack of the given version (1 or 2) holds for a file of fileBytes bytes; 0 for
    // another version or a negative size. A pack larger than TLLimits::maxTemplateFileBytes()
    // is not written, as the engine could not read it.
    static int64_t packSize(int64_t fileBytes, int version);
    // Stores the file `folder`/`fileName` as a pack of the given version (1 or 2) at outPath,
    // replacing it. False (with a log line) for another version, a name version 1 cannot store,
    // a file that cannot be read or an output that cannot be written.
    static bool pack(const std::string& folder, const std::string& fileName,
                     const std::string& outPath, int version);
    // The file held in the pack at path, into `contents`. False, with contents empty, when the
    // file is not a pack, is damaged or cannot be read.
    static bool unpack(const std::string& path, std::string& contents);
};
