/*
 * Builds effectors by match name and keeps the path list they work on, whose entries may be null.
 * applyEffect ties the change states together: a changed path marks the effector, and a changed
 * effector marks its paths.
 */
#include "Render/Shape/PLEffector.h"

#include "Render/Log/corelog/ZELog.h"
#include "Render/Shape/PLPath.h"
#include "Render/Shape/PLRepeatEffector.h"
#include "Render/Shape/PLTrimEffector.h"

namespace Tolvane::Core {

std::shared_ptr<PLEffector> PLEffector::Create(const std::string& matchName) {
    if (matchName == PLTrimEffector::kMatchName) return std::make_shared<PLTrimEffector>();
    if (matchName == PLRepeatEffector::kMatchName) return std::make_shared<PLRepeatEffector>();
    ZELogWarn("no shape effector for %s", matchName.c_str());
    return nullptr;
}

PLEffector::PLEffector(const char* matchName) : NamedStreamCollector(matchName, "") {}

PLEffector::PLEffector(const PLEffector& other) : NamedStreamCollector(other) {
    mPaths.reserve(other.mPaths.size());
    // Null entries are kept, so each path has the same index in the copy.
    for (const auto& path : other.mPaths) mPaths.push_back(path ? path->copy() : nullptr);
}

PLEffector::~PLEffector() = default;

void PLEffector::addPath(const std::shared_ptr<PLPath>& path, int index) {
    // An index equal to the size, or a negative one such as -1, appends.
    if (index >= 0 && index < static_cast<int>(mPaths.size())) {
        mPaths.insert(mPaths.begin() + index, path);
    } else {
        mPaths.push_back(path);
    }
    markChanged();
}

void PLEffector::removePath(int index) {
    if (mPaths.empty()) return;
    if (index >= 0 && index < static_cast<int>(mPaths.size())) {
        mPaths.erase(mPaths.begin() + index);
    } else {
        mPaths.pop_back();
    }
    markChanged();
}

void PLEffector::setPaths(std::vector<std::shared_ptr<PLPath>> paths) {
    mPaths = std::move(paths);
    markChanged();
}

void PLEffector::clearPaths() {
    mPaths.clear();
    markChanged();
}

std::string PLEffector::currentPathListId() const {
    std::string id;
    for (const auto& path : mPaths) {
        // Null entries leave no trace here, so two lists that differ only in them give the same
        // string; holdsPaths tells them apart.
        if (path) id += path->id();
    }
    return id;
}

bool PLEffector::holdsPaths(const std::vector<std::shared_ptr<PLPath>>& paths) const {
    if (paths.size() != mPaths.size()) return false;
    for (size_t i = 0; i < paths.size(); ++i) {
        if ((paths[i] == nullptr) != (mPaths[i] == nullptr)) return false;
        if (paths[i] && paths[i]->id() != mPaths[i]->id()) return false;
    }
    return true;
}

void PLEffector::applyEffect() {
    for (const auto& path : mPaths) {
        if (path && path->stateChanged()) {
            markChanged();
            break;
        }
    }
    // Runs even when nothing changed, because the paths were flattened afresh for this frame and
    // need cutting again.
    runEffector();
    if (stateChanged()) {
        for (const auto& path : mPaths) {
            if (path) path->markChanged();
        }
    }
    // Clears the mark last: the test above still needs it, and if it stayed, the paths would be
    // marked again on the next frame.
    handleChanged();
}

}  // namespace Tolvane::Core
