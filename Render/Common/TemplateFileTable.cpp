#include "Render/Common/TemplateFileTable.h"

#include <algorithm>
#include <cstring>

namespace Tolvane::Core {

namespace {

// A name split before the extension of its last component: a "." of a folder part is no
// extension, and a name without one is all stem.
struct Split {
    std::string stem;
    std::string extension;
};

Split split(const std::string& name) {
    const size_t slash = name.find_last_of('/');
    const size_t dot = name.find_last_of('.');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash))
        return {name, std::string()};
    return {name.substr(0, dot), name.substr(dot)};
}

bool endsWith(const std::string& text, const char* end) {
    const size_t length = std::strlen(end);
    return text.size() >= length && text.compare(text.size() - length, length, end) == 0;
}

// How many digits end stem.
size_t trailingDigits(const std::string& stem) {
    size_t digits = 0;
    while (digits < stem.size() && stem[stem.size() - 1 - digits] >= '0' &&
           stem[stem.size() - 1 - digits] <= '9')
        ++digits;
    return digits;
}

// Whether the last count characters of stem, all digits, are a frame index as std::to_string
// writes one: no leading zero but in "0", at most ten digits.
bool frameIndex(const std::string& stem, size_t count) {
    return count >= 1 && count <= 10 && (count == 1 || stem[stem.size() - count] != '0');
}

void addOnce(std::vector<std::string>& names, std::string name) {
    if (std::find(names.begin(), names.end(), name) == names.end())
        names.push_back(std::move(name));
}

}  // namespace

std::vector<std::string> TemplateFileTable::FixedFiles() {
    std::vector<std::string> files(std::begin(kDescriptions), std::end(kDescriptions));
    files.insert(files.end(), std::begin(kMusic), std::end(kMusic));
    files.push_back(std::string(kDataFolder) + kOverlayAnimation);
    return files;
}

std::string TemplateFileTable::SequenceFrame(const std::string& name, int index) {
    const Split parts = split(name);
    return parts.stem + "_" + std::to_string(index) + parts.extension;
}

std::string TemplateFileTable::StickerFrame(const std::string& name, int index) {
    const Split parts = split(name);
    return parts.stem + std::to_string(index) + parts.extension;
}

std::string TemplateFileTable::ResolutionVariant(const std::string& path, int kind) {
    if (kind < 0 || kind >= static_cast<int>(std::size(kResolutionSuffixes))) return path;
    const Split parts = split(path);
    return parts.stem + kResolutionSuffixes[kind] + parts.extension;
}

std::vector<std::string> TemplateFileTable::NamesReading(const std::string& fileName) {
    std::vector<std::string> names{fileName};
    const Split whole = split(fileName);
    // A variant is made of the name the engine was to read, a frame's included.
    std::vector<Split> read{whole};
    for (const char* suffix : kResolutionSuffixes) {
        if (!endsWith(whole.stem, suffix)) continue;
        Split original{whole.stem.substr(0, whole.stem.size() - std::strlen(suffix)),
                       whole.extension};
        addOnce(names, original.stem + original.extension);
        read.push_back(std::move(original));
    }
    for (const Split& parts : read) {
        const std::string& stem = parts.stem;
        const size_t digits = trailingDigits(stem);
        // A sticker frame's number follows the name's own digits, if any: every tail of them
        // may be it.
        for (size_t count = 1; count <= digits; ++count) {
            if (frameIndex(stem, count))
                addOnce(names, stem.substr(0, stem.size() - count) + parts.extension);
        }
        // A sequence frame's number is all the digits after the last "_".
        if (frameIndex(stem, digits) && digits < stem.size() &&
            stem[stem.size() - digits - 1] == '_')
            addOnce(names, stem.substr(0, stem.size() - digits - 1) + parts.extension);
    }
    return names;
}

}  // namespace Tolvane::Core
