#include "tolvane/TLCommon.h"

#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <system_error>

#include "Render/Common/RegularFile.h"
#include "Render/Log/corelog/ZELog.h"
#include "RenderPlatforms/Linux/Services/Media/LeftoverFiles.h"
#include "RenderPlatforms/Linux/Services/Media/TempDirectory.h"
#include "tolvane/TLVersion.h"

namespace {

// Read without a lock by every thread that prints; relaxed order is enough for a setting.
// Warnings and errors until the application raises the level.
std::atomic<int> gInterfaceLogLevel{4};

const char* levelTag(int level) {
    switch (level) {
        case 1:
            return "[TRACE] ";
        case 2:
            return "[DEBUG] ";
        case 3:
            return "[INFO] ";
        case 4:
            return "[WARN] ";
        case 5:
            return "[ERROR] ";
        case 6:
            return "[FATAL] ";
        default:
            return "";
    }
}

}  // namespace

std::string TLCommon::version() { return TOLVANE_VERSION_STRING; }

void TLCommon::setLogLevel(int n) {
    setLoggerLevel(n);
    gInterfaceLogLevel.store(n, std::memory_order_relaxed);
}

int TLCommon::logLevel() { return gInterfaceLogLevel.load(std::memory_order_relaxed); }

std::string TLCommon::formatLogLine(const std::string& message, int level) {
    return std::string(levelTag(level)) + "[TLZESdk] " + message;
}

void TLCommon::printLog(const std::string& message, int level) {
    int threshold = logLevel();
    if (threshold == 0) threshold = 3;
    if (level < threshold) return;
    const std::string line = formatLogLine(message, level) + "\n";
    std::fwrite(line.data(), 1, line.size(), stderr);
}

std::string TLCommon::getTempPath() {
    const std::string& base = Tolvane::Core::TempDirectory::path();
    if (base.empty()) return std::string();
    std::string folder = base + "/tlze_tmp";
    std::error_code ignored;
    std::filesystem::create_directories(folder, ignored);
    return folder;
}

int TLCommon::removeStaleTemporaryFolders() {
    return Tolvane::Core::LeftoverFiles::removeTemporaryFolders(
        Tolvane::Core::TempDirectory::parentPath());
}

int TLCommon::removeStaleStagingFiles(const std::string& folder) {
    return Tolvane::Core::LeftoverFiles::removeStagingFiles(folder);
}

bool TLCommon::readRegularFile(const std::string& path, size_t maxBytes, std::string& contents) {
    contents.clear();
    const Tolvane::Core::RegularFile::Opened opened =
        Tolvane::Core::RegularFile::openWithin(path, "file", maxBytes);
    if (opened.fd < 0) {
        if (!opened.tooLarge && errno == ENOENT)
            ZELogWarn("Cannot read %s: it does not exist", path.c_str());
        return false;
    }
    const int fd = opened.fd;
    bool ok = true;
    // Read to the end but never past the cap, should the file grow meanwhile.
    char block[65536];
    while (ok) {
        const ssize_t got = ::read(fd, block, sizeof block);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) {
            ok = got == 0;
            break;
        }
        if (contents.size() + static_cast<size_t>(got) > maxBytes) {
            ZELogWarn("Refused %s: more than %zu bytes", path.c_str(), maxBytes);
            ok = false;
            break;
        }
        contents.append(block, static_cast<size_t>(got));
    }
    ::close(fd);
    if (!ok) contents.clear();
    return ok;
}
