#include "TemplateFileNames.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdint>
#include <new>
#include <string_view>
#include <utility>
#include <vector>

#include <rapidjson/memorystream.h>
#include <rapidjson/reader.h>

#include "JsonInput.h"
#include "tolvane/TLLimits.h"
#include "tolvane/TLPackFile.h"
#include "tolvane/TLTemplateFiles.h"

namespace TolvaneHost {

namespace {

std::string_view lastComponent(std::string_view path) {
    const size_t slash = path.rfind('/');
    return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

// A name the engine looks for inside the folder (relative, no ".." part), without its "." and
// empty parts; empty for any other name.
std::string insideName(std::string_view name) {
    if (name.empty() || name[0] == '/') return std::string();
    std::string kept;
    for (size_t start = 0; start <= name.size();) {
        size_t end = name.find('/', start);
        if (end == std::string_view::npos) end = name.size();
        const std::string_view part = name.substr(start, end - start);
        if (part == "..") return std::string();
        if (!part.empty() && part != ".") {
            if (!kept.empty()) kept += '/';
            kept += part;
        }
        start = end + 1;
    }
    return kept;
}

// An open file of the folder that is a regular file, read without blocking on a pipe put in its
// place; -1 otherwise.
int openRegular(const std::string& path, struct stat& status) {
    const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return -1;
    if (fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
        close(fd);
        return -1;
    }
    return fd;
}

// Whether a regular file is one the engine would parse as a text: JSON (its first byte after
// blanks and a byte-order mark is "{" or "[") or a pack.
bool looksLikeText(const std::string& path) {
    if (TLPackFile::hasPackMarker(path)) return true;
    struct stat status {};
    const int fd = openRegular(path, status);
    if (fd < 0) return false;
    unsigned char start[64];
    ssize_t got;
    do {
        got = read(fd, start, sizeof start);
    } while (got < 0 && errno == EINTR);
    close(fd);
    for (ssize_t i = 0; i < got; ++i) {
        if (std::isspace(start[i]) || start[i] == 0xEF || start[i] == 0xBB || start[i] == 0xBF)
            continue;
        return start[i] == '{' || start[i] == '[';
    }
    return false;
}

// A RapidJSON input stream over an open file that reads at most `bound` bytes, a block at a
// time; failed() when reading failed or the file held more.
class BoundedFileStream {
public:
    using Ch = char;

    BoundedFileStream(int fd, uint64_t bound) : mFd(fd), mLeft(bound) { fill(); }

    Ch Peek() const { return mAt < mEnd ? *mAt : '\0'; }
    Ch Take() {
        if (mAt >= mEnd) return '\0';
        const Ch c = *mAt++;
        ++mCount;
        if (mAt == mEnd) fill();
        return c;
    }
    size_t Tell() const { return mCount; }
    bool failed() const { return mFailed; }

    // Never written to.
    Ch* PutBegin() { return nullptr; }
    void Put(Ch) {}
    void Flush() {}
    size_t PutEnd(Ch*) { return 0; }

private:
    void fill() {
        mAt = mEnd = mBuffer;
        // At the bound one byte more tells whether the file goes on.
        const size_t want = static_cast<size_t>(std::min<uint64_t>(sizeof mBuffer, mLeft + 1));
        ssize_t got;
        do {
            got = read(mFd, mBuffer, want);
        } while (got < 0 && errno == EINTR);
        if (got < 0 || static_cast<uint64_t>(got) > mLeft) {
            mFailed = true;
            return;
        }
        mLeft -= static_cast<uint64_t>(got);
        mEnd = mBuffer + got;
    }

    int mFd;
    uint64_t mLeft;
    size_t mCount = 0;
    bool mFailed = false;
    char mBuffer[65536];
    const char* mAt = mBuffer;
    const char* mEnd = mBuffer;
};

// Hands every string value of a JSON text (member names aside) to visit; stops past the depth
// the engine reads, where the engine takes the text for no JSON at all.
template <typename Visit>
class StringHandler : public rapidjson::BaseReaderHandler<rapidjson::UTF8<>, StringHandler<Visit>> {
public:
    explicit StringHandler(Visit& visit) : mVisit(visit) {}

    bool StartObject() { return ++mDepth <= TLLimits::maxJsonDepth(); }
    bool EndObject(rapidjson::SizeType) {
        --mDepth;
        return true;
    }
    bool StartArray() { return StartObject(); }
    bool EndArray(rapidjson::SizeType count) { return EndObject(count); }
    bool Key(const char*, rapidjson::SizeType, bool) { return true; }
    bool String(const char* text, rapidjson::SizeType length, bool) {
        mVisit(std::string_view(text, length));
        return true;
    }

private:
    Visit& mVisit;
    unsigned mDepth = 0;
};

// Reads stream through handler. The reader's stack holds the string being read, as long as the
// text's longest, and grows in memory whose failure throws (CheckedAllocator) instead of being
// written through a null block: false when the memory left cannot hold a string of the text.
template <typename Stream, typename Handler>
bool readStrings(Stream& stream, Handler& handler) {
    rapidjson::GenericReader<rapidjson::UTF8<>, rapidjson::UTF8<>, CheckedAllocator> reader;
    try {
        reader.Parse<rapidjson::kParseIterativeFlag>(stream, handler);
    } catch (const std::bad_alloc&) {
        return false;
    }
    return true;
}

// Streams the strings of the text at path (plain or packed, at most a template file's bound) to
// visit. A text that does not parse gives those before its fault, as many as the engine takes
// from it or more. False when the text cannot be read, or holds a string longer than the memory
// left can hold.
template <typename Visit>
bool visitStrings(const std::string& path, Visit visit) {
    StringHandler<Visit> handler(visit);
    if (TLPackFile::hasPackMarker(path)) {
        std::string text;
        if (!TLPackFile::unpack(path, text)) return false;
        rapidjson::MemoryStream stream(text.data(), text.size());
        return readStrings(stream, handler);
    }
    struct stat status {};
    const int fd = openRegular(path, status);
    if (fd < 0) return false;
    const uint64_t bound = static_cast<uint64_t>(TLLimits::maxTemplateFileBytes());
    bool read = static_cast<uint64_t>(status.st_size) <= bound;
    if (read) {
        BoundedFileStream stream(fd, bound);
        read = readStrings(stream, handler) && !stream.failed();
    }
    close(fd);
    return read;
}

}  // namespace

TemplateFileNames::TemplateFileNames(const std::string& folder,
                                     const std::set<std::string>& fileNames) {
    const std::string base = folder.empty() || folder.back() == '/' ? folder : folder + "/";
    // The names a string must end in to make the engine read a file of the folder.
    std::set<std::string, std::less<>> wanted;
    for (const std::string& name : fileNames) {
        for (std::string& reading : TLTemplateFiles::namesReading(name))
            wanted.insert(std::move(reading));
    }
    const std::vector<std::string> places = TLTemplateFiles::lookupFolders();
    // Each text is read once, whatever names lead to it.
    std::set<std::pair<dev_t, ino_t>> texts;
    std::set<std::string> looked;
    std::vector<std::string> pending;
    auto consider = [&](const std::string& path) {
        struct stat status {};
        if (stat(path.c_str(), &status) == 0 && S_ISREG(status.st_mode) &&
            texts.emplace(status.st_dev, status.st_ino).second && looksLikeText(path))
            pending.push_back(path);
    };
    for (std::string& fixed : TLTemplateFiles::fixedFiles()) {
        consider(base + fixed);
        mFixed.insert(std::move(fixed));
    }
    auto visit = [&](std::string_view found) {
        const std::string_view name = lastComponent(found);
        if (wanted.find(name) == wanted.end()) return;
        mNames.emplace(name);
        // A file it names that is a text itself is read for its names in turn.
        const std::string inside = insideName(found);
        if (inside.empty() || !looked.insert(inside).second) return;
        for (const std::string& place : places) consider(base + place + inside);
    };
    while (!pending.empty()) {
        const std::string path = std::move(pending.back());
        pending.pop_back();
        if (!visitStrings(path, visit)) {
            mUnreadText = path;
            return;
        }
    }
}

TemplateFileNames::Reading TemplateFileNames::reading(const std::string& relativePath) const {
    if (mFixed.count(relativePath) > 0) return Reading::kFixed;
    if (!mUnreadText.empty()) return Reading::kUnknown;
    for (const std::string& name :
         TLTemplateFiles::namesReading(std::string(lastComponent(relativePath)))) {
        if (mNames.count(name) > 0) return Reading::kNamed;
    }
    return Reading::kNo;
}

}  // namespace TolvaneHost
