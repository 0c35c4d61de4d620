// The files a command reads, so that its output never replaces one of them. Every command that
// writes a file lists its inputs here before any work and refuses an output that is one of
// them, by whatever name it is given: the same path, "./x" for "x", a symbolic link to it, a hard
// link of it or a second mount of its folder (compared by device and inode).
//
// A template is checked twice. Before it is loaded, by the names of its folder (addFolder): a
// cheap reading of its texts that refuses most outputs at once, before the cost of the load.
// Once it is built, by the files the engine resolved for it (addResolvedFiles,
// TLTemplate::resolvedFiles): the one full answer, whatever way the template composes a name.
#pragma once

#include <sys/types.h>

#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "TemplateFileNames.h"
#include "TemplateFolderIndex.h"

namespace TolvaneHost {

class CommandInputs {
public:
    // A file the command reads; what says what it is ("the sound", "the pack").
    void addFile(const std::string& path, const std::string& what);
    // A template folder, known before the template is loaded: the template reads its
    // description and the files it names, which the engine takes only from inside the folder
    // (TemplateFileNames tells which they may be by their names). An output whose folder is one
    // of the template's, or whose file is one of them, by any name (a link, a hard link, a second
    // mount) counts the same; a file the template does not read, or a new name in the folder, is
    // written as anywhere else.
    void addFolder(const std::string& folder, const std::string& what);
    // A JSON file the command reads whose strings may name further files (a replacement
    // description's user files, a style's image): the file itself and every string value of text
    // taken as a path, relative ones inside base ("" for the current folder).
    void addJsonFile(const std::string& path, const std::string& what, const std::string& text,
                     const std::string& base = std::string());
    // The files the engine resolved for the template of folder once it is built
    // (TLTemplate::resolvedFiles); what says what the folder is ("the template"). Those that are
    // there are known by device and inode from now on.
    void addResolvedFiles(const std::vector<std::string>& paths, const std::string& folder,
                          const std::string& what);

    // Empty when writing output replaces none of the inputs (also when nothing is there yet);
    // else the message that names the input it would replace.
    std::string refusal(const std::string& output) const;

private:
    struct Input {
        std::string path;
        std::string what;
        std::string namedIn;  // the JSON file that names it; empty when given itself
    };
    struct Folder {
        std::string path;
        std::string what;
        // Walked when an output first exists, read when one first lands in the folder.
        mutable std::shared_ptr<const TemplateFolderIndex> index;
        mutable std::shared_ptr<const TemplateFileNames> names;
    };
    // The refusal of an existing output (whose file, when it has one, status describes) by a
    // template folder; empty when the folder's template reads none of its names.
    std::string folderRefusal(const Folder& folder, const std::string& output,
                              const struct stat* status) const;
    // A file the engine resolved for a template: its path and the folder's Input (path, what).
    struct Resolved {
        std::string path;
        size_t folder;
    };
    std::vector<Input> mFiles;
    std::vector<Folder> mFolders;
    std::vector<Input> mResolvedFolders;
    std::map<std::pair<dev_t, ino_t>, Resolved> mResolved;
};

}  // namespace TolvaneHost
