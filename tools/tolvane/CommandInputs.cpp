/*
 * Collects a command's inputs in three groups and compares an output with them in turn: single
 * files, template folders, then the files the engine resolved. Single files are kept as paths and
 * looked up on disk at each refusal, whereas resolved files are keyed by device and inode when
 * they are added. Folders are checked both by the output's name and by the file it leads to, with
 * their index and texts loaded on first need and kept for later calls. The first match gives the
 * message.
 */
#include "CommandInputs.h"

#include <sys/stat.h>

#include <algorithm>
#include <memory>

#include <rapidjson/document.h>

#include "JsonInput.h"

namespace TolvaneHost {

namespace {

// An inode number is unique only within its device, so both must match.
bool sameFile(const struct stat& a, const struct stat& b) {
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

std::string lastComponent(const std::string& path) {
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Gives a folder that stat can take: "out.bin" gives ".", "/out.bin" gives "/" rather than an
// empty string, and "a/out.bin" gives "a".
std::string parentOf(const std::string& path) {
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

const char kKept[] = "; it was left as it is";
const char kNewName[] = " (a new name in its folder can be written)";

}  // namespace

void CommandInputs::addFile(const std::string& path, const std::string& what) {
    if (!path.empty()) mFiles.push_back({path, what, std::string()});
}

void CommandInputs::addFolder(const std::string& folder, const std::string& what) {
    if (!folder.empty()) mFolders.push_back({folder, what, nullptr, nullptr});
}

void CommandInputs::addJsonFile(const std::string& path, const std::string& what,
                                const std::string& text, const std::string& base) {
    addFile(path, what);
    InputDocument document;
    // Text that does not parse adds no names, but the file itself is already listed by then.
    if (!parseJson(text, document)) return;
    forEachString(document, [&](std::string_view found) {
        if (found.empty()) return;
        std::string named(found);
        // Reading named[0] relies on the empty test above. With base "styles", "img/a.png" becomes
        // "styles/img/a.png", while "/a.png" stays as it is. A string that names nothing on disk
        // is passed over in refusal, where stat fails.
        if (!base.empty() && named[0] != '/')
            named = base + (base.back() == '/' ? "" : "/") + named;
        mFiles.push_back({std::move(named), what, path});
    });
}

void CommandInputs::addResolvedFiles(const std::vector<std::string>& paths,
                                     const std::string& folder, const std::string& what) {
    // Taken before the push, so it is the position of the new entry. Files keep this index because
    // a pointer could dangle once the vector grows.
    const size_t index = mResolvedFolders.size();
    mResolvedFolders.push_back({folder, what, std::string()});
    for (const std::string& path : paths) {
        struct stat status {};
        // emplace keeps the first path stored for a file, so a later hard link to it does not
        // replace the name shown in the message.
        if (stat(path.c_str(), &status) == 0)
            mResolved.emplace(std::make_pair(status.st_dev, status.st_ino), Resolved{path, index});
    }
}

std::string CommandInputs::refusal(const std::string& output) const {
    struct stat entry {};
    // Nothing at the output: nothing can be lost.
    if (output.empty() || lstat(output.c_str(), &entry) != 0) return std::string();
    struct stat target {};
    // stat follows links where lstat does not: a dangling symbolic link passes the test above but
    // leaves exists false. It then matches no input by inode, yet its own name is still checked
    // against the template folders.
    const bool exists = stat(output.c_str(), &target) == 0;
    const std::string outcome = ", which this command reads; it was left as it is";
    for (const Input& input : mFiles) {
        struct stat status {};
        if (!exists || stat(input.path.c_str(), &status) != 0 || !sameFile(status, target))
            continue;
        const std::string alias = input.path == output ? "" : " (the same file by another name)";
        if (input.namedIn.empty())
            return "the output " + output + " is " + input.what + " " + input.path + alias +
                   outcome;
        return "the output " + output + " is " + input.path + alias + ", named in " + input.what +
               " " + input.namedIn + outcome;
    }
    for (const Folder& folder : mFolders) {
        const std::string refused = folderRefusal(folder, output, exists ? &target : nullptr);
        if (!refused.empty()) return refused;
    }
    const auto resolved =
        exists ? mResolved.find(std::make_pair(target.st_dev, target.st_ino)) : mResolved.end();
    if (resolved != mResolved.end()) {
        const Resolved& file = resolved->second;
        const Input& folder = mResolvedFolders[file.folder];
        const std::string alias = file.path == output ? "" : " (the same file by another name)";
        return "the output " + output + " is " + file.path + alias + ", which " + folder.what +
               " " + folder.path + " reads" + kKept;
    }
    return std::string();
}

std::string CommandInputs::folderRefusal(const Folder& folder, const std::string& output,
                                         const struct stat* status) const {
    if (!folder.index) folder.index = std::make_shared<TemplateFolderIndex>(folder.path);
    // The output's own entry, when its folder is one of the template's by whatever path: the
    // name writing replaces, by each path of that folder.
    std::vector<std::string> entries;
    const std::string name = lastComponent(output);
    struct stat parent {};
    // A path such as "out/" has an empty last component, and the dot names stand for folders, so
    // none of these gives an entry to look up.
    if (!name.empty() && name != "." && name != ".." &&
        stat(parentOf(output).c_str(), &parent) == 0) {
        for (const std::string& place : folder.index->pathsOfFolder(parent))
            entries.push_back(place + name);
    }
    // The names in the folder of the file it leads to, which writing would change.
    std::vector<std::string> others;
    if (status != nullptr) others = folder.index->namesOf(*status);
    // Leaves only the other names of the file. In a folder with hard links "a" and "b", an output
    // at "a" gives entries "a" and others "b", so "a" is not judged twice.
    for (const std::string& entry : entries)
        others.erase(std::remove(others.begin(), others.end(), entry), others.end());
    // Returning here spares reading the template's texts for an output that has no name in the
    // folder.
    if (entries.empty() && others.empty()) return std::string();
    if (!folder.names)
        folder.names = std::make_shared<TemplateFileNames>(folder.path, folder.index->fileNames());
    const std::string of = folder.what + " " + folder.path;
    const std::string unread = ", whose text " + folder.names->unreadText() +
                               " cannot be read to tell which files it names";
    using Reading = TemplateFileNames::Reading;
    for (const std::string& entry : entries) {
        const std::string head = "the output " + output;
        switch (folder.names->reading(entry)) {
            case Reading::kFixed:
                return head + " is " + entry + " of " + of +
                       ", a name the engine looks for in a template folder" + kKept + kNewName;
            case Reading::kNamed:
                return head + " has the name of a file " + of + " names" + kKept + kNewName;
            case Reading::kUnknown:
                return head + " is a file of " + of + unread + kKept + kNewName;
            case Reading::kNo:
                break;
        }
    }
    // "tpl" becomes "tpl/" and "tpl/" is kept; an empty path stays empty, since a slash would make
    // the joined name absolute.
    const std::string base =
        folder.path.empty() || folder.path.back() == '/' ? folder.path : folder.path + "/";
    // These messages carry no hint about a new name, unlike those above: the clash comes from the
    // file the output leads to, not from its own name.
    for (const std::string& other : others) {
        const std::string head =
            "the output " + output + " is " + base + other + " (the same file by another name)";
        switch (folder.names->reading(other)) {
            case Reading::kFixed:
                return head + ", " + other + " of " + of +
                       ", a name the engine looks for in a template folder" + kKept;
            case Reading::kNamed:
                return head + ", which has the name of a file " + of + " names" + kKept;
            case Reading::kUnknown:
                return head + ", a file of " + of + unread + kKept;
            case Reading::kNo:
                break;
        }
    }
    return std::string();
}

}  // namespace TolvaneHost
