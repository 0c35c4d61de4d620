// The folders and files of a template folder, known by device and inode as well as by name, so
// that a path reaching one of them by another way (a symbolic link, a hard link, a second mount
// of the folder) is told for what it is whatever its letters say. One walk of the folder: linked
// folders are not entered (a file the engine reads through one lies inside the folder, where the
// walk finds it), a link to a file counts when the file lies inside the folder, and a folder
// met twice (a mount of the folder inside itself) is entered once.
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

    // The path relative to the template folder, ending in "/" ("" for the folder itself,
    // "assets/"), of the folder status describes; null when it is none of the template's.
    const std::string* folderOf(const struct stat& status) const;
    // The paths relative to the template folder ("assets/photo.png") that lead to the file
    // status describes.
    std::vector<std::string> namesOf(const struct stat& status) const;
    // The last components of every file of the folder.
    const std::set<std::string>& fileNames() const { return mFileNames; }

private:
    using Id = std::pair<dev_t, ino_t>;
    std::map<Id, std::string> mFolders;
    std::multimap<Id, std::string> mFiles;
    std::set<std::string> mFileNames;
};

}  // namespace TolvaneHost
