#include "TemplateFileNames.h"

#include <sys/stat.h>

#include <cctype>
#include <cstdio>
#include <vector>

#include <rapidjson/document.h>

#include "JsonInput.h"
#include "tolvane/TLCommon.h"
#include "tolvane/TLPackFile.h"

namespace TolvaneHost {

namespace {

// One text read (a description is a few megabytes at most), all of them, and how many: past
// these every file of the folder counts as read.
constexpr size_t kMaxTextBytes = size_t{16} << 20;
constexpr size_t kMaxTotalBytes = size_t{64} << 20;
constexpr size_t kMaxTexts = 4096;

const char* const kFixedNames[] = {"ze.json",   "config.json", "data.json",
                                   "music.mp3", "music.aac",   "music.wav"};
const char* const kDescriptions[] = {"ze.json", "config.json", "data.json"};
// Where the engine looks for a name: the folder itself, assets/ (media) and datas/ (data).
const char* const kPlaces[] = {"", "assets/", "datas/"};

std::string lastComponent(const std::string& path) {
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// A name the engine looks for inside the folder: relative and without a ".." part.
bool insideName(const std::string& name) {
    if (name.empty() || name[0] == '/') return false;
    for (size_t start = 0;;) {
        const size_t end = name.find('/', start);
        if (name.compare(start, end == std::string::npos ? std::string::npos : end - start, "..") ==
            0)
            return false;
        if (end == std::string::npos) return true;
        start = end + 1;
    }
}

bool regularFile(const std::string& path) {
    struct stat status {};
    return stat(path.c_str(), &status) == 0 && S_ISREG(status.st_mode);
}

// Whether a regular file is one the engine would parse as a text: JSON (its first byte after
// blanks and a byte-order mark is "{" or "[") or a pack.
bool looksLikeText(const std::string& path) {
    if (TLPackFile::hasPackMarker(path)) return true;
    FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr) return false;
    unsigned char start[64];
    const size_t got = std::fread(start, 1, sizeof start, file);
    std::fclose(file);
    for (size_t i = 0; i < got; ++i) {
        if (std::isspace(start[i]) || start[i] == 0xEF || start[i] == 0xBB || start[i] == 0xBF)
            continue;
        return start[i] == '{' || start[i] == '[';
    }
    return false;
}

// The text of a plain or packed file of at most kMaxTextBytes.
bool readText(const std::string& path, std::string& text) {
    struct stat status {};
    if (stat(path.c_str(), &status) != 0 || !S_ISREG(status.st_mode) ||
        static_cast<size_t>(status.st_size) > kMaxTextBytes)
        return false;
    if (TLPackFile::hasPackMarker(path))
        return TLPackFile::unpack(path, text) && text.size() <= kMaxTextBytes;
    return TLCommon::readRegularFile(path, kMaxTextBytes, text);
}

}  // namespace

TemplateFileNames::TemplateFileNames(const std::string& folder) {
    const std::string base = folder.empty() || folder.back() == '/' ? folder : folder + "/";
    for (const char* name : kFixedNames) mNames.insert(name);
    std::vector<std::string> pending;
    std::set<std::string> seen;
    for (const char* name : kDescriptions) {
        if (regularFile(base + name) && seen.insert(base + name).second)
            pending.push_back(base + name);
    }
    size_t total = 0, count = 0;
    while (!pending.empty()) {
        const std::string path = pending.back();
        pending.pop_back();
        std::string text;
        rapidjson::Document document;
        if (++count > kMaxTexts || !readText(path, text) ||
            (total += text.size()) > kMaxTotalBytes || !parseJson(text, document)) {
            mEverything = true;
            return;
        }
        forEachString(document, [&](std::string_view found) {
            const std::string name(found);
            mNames.insert(lastComponent(name));
            if (!insideName(name)) return;
            // A file it names that is a text itself is read for its names in turn.
            for (const char* place : kPlaces) {
                const std::string named = base + place + name;
                if (seen.insert(named).second && regularFile(named) && looksLikeText(named))
                    pending.push_back(named);
            }
        });
    }
}

bool TemplateFileNames::mayRead(const std::string& fileName) const {
    if (mEverything || mNames.count(fileName) > 0) return true;
    // A numbered frame of an image sequence: "img_12.png" of "img.png", "img_3" of "img".
    const size_t dot = fileName.rfind('.');
    const std::string stem = fileName.substr(0, dot);
    const std::string extension = dot == std::string::npos ? "" : fileName.substr(dot);
    const size_t underscore = stem.rfind('_');
    if (underscore == std::string::npos || underscore + 1 == stem.size()) return false;
    for (size_t i = underscore + 1; i < stem.size(); ++i) {
        if (!std::isdigit(static_cast<unsigned char>(stem[i]))) return false;
    }
    return mNames.count(stem.substr(0, underscore) + extension) > 0;
}

}  // namespace TolvaneHost
