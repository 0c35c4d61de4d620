// The folders and files of a template folder, known by device and inode as well as by name, so
// that a path reaching one of them by another way (a symbolic link, a hard link, a second mount
// of the folder) is told for what it is whatever its letters say. One walk of the folder: a link
// to a folder or a file counts when it leads inside the folder (the engine follows no other),
// linked folders are not entered (their files are found where they lie) but give their files
// further names, and a folder met twice (a mount of the folder inside itself) is entered once.
#pragma once

#include <sys/stat.h>

#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace TolvaneHost {

class TemplateFolderIndex {
public:
    explicit TemplateFolderIndex(const std::string& folder);

    // The paths relative to the template folder, ending in "/" ("" for the folder itself,
    // "assets/"), that lead to the folder status describes; none when it is none of the
    // template's.
    std::vector<std::string> pathsOfFolder(const struct stat& status) const;
    // The paths relative to the template folder ("assets/photo.png") that lead to the file
    // status describes.
    std::vector<std::string> namesOf(const struct stat& status) const;
    // The last components of every file of the folder.
    const std::set<std::string>& fileNames() const { return mFileNames; }

private:
    using Id = std::pair<dev_t, ino_t>;
    // A folder's paths: where it lies and the links to it.
    std::multimap<Id, std::string> mFolders;
    // A file's places: its folder and its name there.
    std::multimap<Id, std::pair<Id, std::string>> mFiles;
    std::set<std::string> mFileNames;
};

}  // namespace TolvaneHost
