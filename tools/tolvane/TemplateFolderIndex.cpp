/*
 * Walks a template folder once, in the constructor, and records what it finds under device and
 * inode pairs. Folders map to their relative paths, while files map to the id of their containing
 * folder plus a name. The two lookups take a stat result and join those tables, so they read
 * nothing from disk and reflect the folder as it was during the walk.
 */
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
    // On this return the tables stay empty, so both lookups answer with nothing.
    if (root.empty() || stat(folder.c_str(), &status) != 0 || !S_ISDIR(status.st_mode)) return;
    // The closing slash keeps a sibling out: with root "/a/tpl", "/a/tpl2/x" does not start with
    // "/a/tpl/".
    const std::string inside = root == "/" ? root : root + "/";
    auto leadsInside = [&](const std::string& path) {
        const std::string target = canonical(path);
        return target == root || target.compare(0, inside.size(), inside) == 0;
    };
    const Id top(status.st_dev, status.st_ino);
    mFolders.emplace(top, std::string());
    std::set<Id> entered{top};
    // Folders to read: their path as given, their id and their path relative to the template
    // folder.
    struct Pending {
        std::string path;
        Id id;
        std::string relative;
    };
    std::vector<Pending> pending{{folder, top, std::string()}};
    while (!pending.empty()) {
        // A copy, because the pop and later pushes would invalidate a reference into the vector.
        const Pending current = pending.back();
        pending.pop_back();
        DIR* entries = opendir(current.path.c_str());
        if (entries == nullptr) continue;
        while (const dirent* entry = readdir(entries)) {
            const std::string name = entry->d_name;
            if (name == "." || name == "..") continue;
            const std::string path = current.path + "/" + name;
            if (lstat(path.c_str(), &status) != 0) continue;
            const bool link = S_ISLNK(status.st_mode);
            // For a link, stat overwrites the lstat result, so the id below is the target's.
            if (link && (stat(path.c_str(), &status) != 0 || !leadsInside(path))) continue;
            const Id id(status.st_dev, status.st_ino);
            if (S_ISDIR(status.st_mode)) {
                mFolders.emplace(id, current.relative + name + "/");
                // The link test comes first so that a link does not mark its target as entered,
                // which would keep the real folder from being read.
                if (!link && entered.insert(id).second)
                    pending.push_back({path, id, current.relative + name + "/"});
            } else if (S_ISREG(status.st_mode)) {
                mFiles.emplace(id, std::make_pair(current.id, name));
                mFileNames.insert(name);
            }
        }
        closedir(entries);
    }
}

std::vector<std::string> TemplateFolderIndex::pathsOfFolder(const struct stat& status) const {
    std::vector<std::string> paths;
    const auto range = mFolders.equal_range(Id(status.st_dev, status.st_ino));
    for (auto it = range.first; it != range.second; ++it) paths.push_back(it->second);
    return paths;
}

std::vector<std::string> TemplateFolderIndex::namesOf(const struct stat& status) const {
    std::vector<std::string> names;
    const auto files = mFiles.equal_range(Id(status.st_dev, status.st_ino));
    for (auto file = files.first; file != files.second; ++file) {
        const auto folders = mFolders.equal_range(file->second.first);
        // With "pics" linking to "assets", the single entry for photo.png yields
        // "assets/photo.png" and "pics/photo.png".
        for (auto folder = folders.first; folder != folders.second; ++folder)
            names.push_back(folder->second + file->second.second);
    }
    return names;
}

}  // namespace TolvaneHost
