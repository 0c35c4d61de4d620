// Writes version-1 template packs (see PackFormat.h for the layout). Used by tools; the
// engine's loading path only reads packs.
#pragma once

#include <string>

#include "Render/Foundation/Packs/PackFormat.h"

class Encoder {
public:
    // The record's name field is 52 bytes and zero-terminated.
    static constexpr size_t kMaxNameLength = Tolvane::Core::PackFormat::kNameFieldSize - 1;

    // Packs folder/fileName into outPath with randomly drawn scrambling settings. False when
    // fileName is not a plain name of at most kMaxNameLength bytes, is no regular file of the
    // folder, is 2 GiB or larger, cannot be read, or outPath cannot be written.
    bool createPack(const std::string& folder, const std::string& fileName,
                    const std::string& outPath);
    // The same with the given settings.
    bool createPack(const std::string& folder, const std::string& fileName,
                    const std::string& outPath,
                    const Tolvane::Core::PackFormat::ScrambleSettings& settings);

    // Fills the record's name and body length from folder/fileName and sets its body offset to
    // 0; false when the file cannot be opened or does not fit a record.
    bool createEntry(const std::string& folder, const std::string& fileName,
                     Tolvane::Core::PackFormat::Entry& entry);

private:
    Tolvane::Core::PackFormat::Header mHeader{};
};
