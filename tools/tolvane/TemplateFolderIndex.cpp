#include "TemplateFolderIndex.h"

#include <dirent.h>

#include <cstdlib>
#include <memory>

namespace TolvaneHost {

namespace {

// The absolute path with every link, "." and ".." resolved; empty when it does not exist.
std::string canonical(const std::string& path) {
    std::unique_ptr<char, decltype(&std::free)> resolved(realpath(path.c_str(), nullptr),
                                                         &std::free);
    return resolved ? std::string(resolved.get()) : std::string();
}

}  // namespace

TemplateFolderIndex::TemplateFolderIndex(const std::string& folder) {
    struct stat status {};
    const std::string root = canonical(folder);
    if (root.empty() || stat(folder.c_str(), &status) != 0 || !S_ISDIR(status.st_mode)) return;
    const std::string inside = root == "/" ? root : root + "/";
    mFolders.emplace(Id(status.st_dev, status.st_ino), std::string());
    // Folders to read: their path as given and relative to the template folder.
    std::vector<std::pair<std::string, std::string>> pending{{folder, std::string()}};
    while (!pending.empty()) {
        const auto [path, relative] = pending.back();
        pending.pop_back();
        DIR* entries = opendir(path.c_str());
        if (entries == nullptr) continue;
        while (const dirent* entry = readdir(entries)) {
            const std::string name = entry->d_name;
            if (name == "." || name == "..") continue;
            const std::string entryPath = path + "/" + name;
            if (lstat(entryPath.c_str(), &status) != 0) continue;
            if (S_ISDIR(status.st_mode)) {
                if (mFolders.emplace(Id(status.st_dev, status.st_ino), relative + name + "/")
                        .second)
                    pending.emplace_back(entryPath, relative + name + "/");
                continue;
            }
            if (S_ISLNK(status.st_mode)) {
                // The engine follows a link only to a file inside the folder.
                if (stat(entryPath.c_str(), &status) != 0 || !S_ISREG(status.st_mode) ||
                    canonical(entryPath).compare(0, inside.size(), inside) != 0)
                    continue;
            } else if (!S_ISREG(status.st_mode)) {
                continue;
            }
            mFiles.emplace(Id(status.st_dev, status.st_ino), relative + name);
            mFileNames.insert(name);
        }
        closedir(entries);
    }
}

const std::string* TemplateFolderIndex::folderOf(const struct stat& status) const {
    const auto found = mFolders.find(Id(status.st_dev, status.st_ino));
    return found == mFolders.end() ? nullptr : &found->second;
}

std::vector<std::string> TemplateFolderIndex::namesOf(const struct stat& status) const {
    std::vector<std::string> names;
    const auto range = mFiles.equal_range(Id(status.st_dev, status.st_ino));
    for (auto it = range.first; it != range.second; ++it) names.push_back(it->second);
    return names;
}

}  // namespace TolvaneHost
