#include "Render/Sources/SourceManager.h"

#include <sys/stat.h>
#include <algorithm>

#include "Render/Tree/Compositions/RenderManager.h"

namespace Tolvane::Core {

namespace {

bool regularFileExists(const std::string& path) {
    struct stat info;
    return !path.empty() && ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

}  // namespace

SourceManager::SourceManager(int64_t cacheSize)
    : mCacheSize(std::max(cacheSize, kMinimumCacheSize)) {}

SourceManager::~SourceManager() = default;

void SourceManager::loadFromManager(RenderManager* manager) {
    mRenderManager = manager;
    if (manager != nullptr) mFrameRate = manager->frameRate();
}

void SourceManager::setFrameIndex(int64_t frame) { mFrameIndex = frame; }

void SourceManager::setFrameRate(double fps) { mFrameRate = fps; }

void SourceManager::timeChanged() {}

void SourceManager::deleteSource(const std::string&) {}

std::string SourceManager::AddResolutionSuffix(const std::string& path, int kind) {
    static const char* const kSuffixes[] = {"_ze75", "_ze50", "_ze25"};
    if (kind < 0 || kind > 2) return path;
    // Only a dot of the file name counts: a variant always lies in the folder of its file.
    const size_t slash = path.find_last_of('/');
    const size_t dot = path.find_last_of('.');
    const bool hasExtension =
        dot != std::string::npos && (slash == std::string::npos || dot > slash);
    std::string result = path;
    result.insert(hasExtension ? dot : path.size(), kSuffixes[kind]);
    return result;
}

std::string SourceManager::GetPathWithResolutionScale(const std::string& path, float ratio) {
    const double r = static_cast<double>(ratio);
    std::string result = regularFileExists(path) ? path : std::string();
    if (r >= 0.87 && !result.empty()) return result;
    std::string variant = AddResolutionSuffix(path, 0);
    if (regularFileExists(variant)) result = variant;
    if (r > 0.67 && !result.empty()) return result;
    variant = AddResolutionSuffix(path, 1);
    if (regularFileExists(variant)) result = variant;
    if (r > 0.34 && !result.empty()) return result;
    variant = AddResolutionSuffix(path, 2);
    if (regularFileExists(variant)) result = variant;
    return result.empty() ? path : result;
}

bool SourceManager::FileExist(float& scale, std::string& path) {
    if (regularFileExists(path)) {
        scale = 1.0f;
        return true;
    }
    static const float kScales[] = {0.75f, 0.5f, 0.25f};
    for (int kind = 0; kind < 3; ++kind) {
        std::string variant = AddResolutionSuffix(path, kind);
        if (regularFileExists(variant)) {
            path = std::move(variant);
            scale = kScales[kind];
            return true;
        }
    }
    return false;
}

}  // namespace Tolvane::Core
