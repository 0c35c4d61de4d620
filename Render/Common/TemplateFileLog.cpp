/*
 * Gathers resolved paths in a set under a mutex and hands them out as copies, so a caller can walk
 * its list while more paths are noted.
 */
#include "Render/Common/TemplateFileLog.h"

#include <sys/stat.h>

#include <iterator>

#include "Render/Common/TemplateFileTable.h"

namespace Tolvane::Core {

void TemplateFileLog::note(const std::string& path) {
    if (path.empty()) return;
    std::lock_guard<std::mutex> lock(mLock);
    mPaths.insert(path);
}

std::vector<std::string> TemplateFileLog::paths() const {
    std::lock_guard<std::mutex> lock(mLock);
    return std::vector<std::string>(mPaths.begin(), mPaths.end());
}

std::vector<std::string> TemplateFileLog::filesWithVariants() const {
    // paths() has released the lock before the disk is probed, so note() never waits for stat.
    std::vector<std::string> files = paths();
    // Variants are appended to the list being walked; without this fixed count, a found a_ze75.mp4
    // would itself be probed for a_ze75_ze75.mp4.
    const size_t resolved = files.size();
    for (size_t i = 0; i < resolved; ++i) {
        for (int kind = 0;
             kind < static_cast<int>(std::size(TemplateFileTable::kResolutionSuffixes)); ++kind) {
            std::string variant = TemplateFileTable::ResolutionVariant(files[i], kind);
            struct stat status {};
            if (stat(variant.c_str(), &status) == 0 && S_ISREG(status.st_mode))
                files.push_back(std::move(variant));
        }
    }
    return files;
}

}  // namespace Tolvane::Core
