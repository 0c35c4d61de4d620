#include "CommandInputs.h"

#include <dirent.h>
#include <sys/stat.h>

#include <cstdlib>
#include <memory>

#include <rapidjson/document.h>

#include "JsonInput.h"

namespace TolvaneHost {

namespace {

bool sameFile(const struct stat& a, const struct stat& b) {
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// The absolute path with every link, "." and ".." resolved; empty when it does not exist.
std::string canonical(const std::string& path) {
    std::unique_ptr<char, decltype(&std::free)> resolved(realpath(path.c_str(), nullptr),
                                                         &std::free);
    return resolved ? std::string(resolved.get()) : std::string();
}

// The absolute place of the directory entry path names: its folder resolved, its last
// component kept (a link there is the entry that writing would replace).
std::string entryPlace(const std::string& path) {
    const size_t slash = path.rfind('/');
    const std::string parent = slash == std::string::npos ? "." : path.substr(0, slash + 1);
    const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    const std::string folder = canonical(parent);
    if (folder.empty() || name.empty() || name == "." || name == "..") return std::string();
    return (folder == "/" ? std::string() : folder) + "/" + name;
}

// True when path lies below folder (both absolute and resolved).
bool below(const std::string& path, const std::string& folder) {
    if (path.empty() || folder.empty()) return false;
    const std::string prefix = folder == "/" ? folder : folder + "/";
    return path.size() > prefix.size() && path.compare(0, prefix.size(), prefix) == 0;
}

std::string lastComponent(const std::string& path) {
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Every name in folder or its sub-folders (linked folders are not entered) that leads to the
// file target describes: the file itself, its hard links and links to it.
std::vector<std::string> namesOf(const std::string& folder, const struct stat& target) {
    std::vector<std::string> names;
    std::vector<std::string> pending{folder};
    while (!pending.empty()) {
        const std::string current = pending.back();
        pending.pop_back();
        DIR* entries = opendir(current.c_str());
        if (entries == nullptr) continue;
        while (const dirent* entry = readdir(entries)) {
            const std::string name = entry->d_name;
            if (name == "." || name == "..") continue;
            const std::string path = current + "/" + name;
            struct stat status {};
            if (lstat(path.c_str(), &status) != 0) continue;
            if (S_ISDIR(status.st_mode)) {
                pending.push_back(path);
            } else if (stat(path.c_str(), &status) == 0 && sameFile(status, target)) {
                names.push_back(path);
            }
        }
        closedir(entries);
    }
    return names;
}

}  // namespace

void CommandInputs::addFile(const std::string& path, const std::string& what) {
    if (!path.empty()) mFiles.push_back({path, what, std::string()});
}

void CommandInputs::addFolder(const std::string& folder, const std::string& what) {
    if (!folder.empty()) mFolders.push_back({folder, what, nullptr});
}

void CommandInputs::addJsonFile(const std::string& path, const std::string& what,
                                const std::string& text, const std::string& base) {
    addFile(path, what);
    rapidjson::Document document;
    if (!parseJson(text, document)) return;
    forEachString(document, [&](std::string_view found) {
        if (found.empty()) return;
        std::string named(found);
        if (!base.empty() && named[0] != '/')
            named = base + (base.back() == '/' ? "" : "/") + named;
        mFiles.push_back({std::move(named), what, path});
    });
}

std::string CommandInputs::refusal(const std::string& output) const {
    struct stat entry {};
    // Nothing at the output: nothing can be lost.
    if (output.empty() || lstat(output.c_str(), &entry) != 0) return std::string();
    struct stat target {};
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
    const std::string place = entryPlace(output);
    const std::string resolved = exists ? canonical(output) : std::string();
    for (const Folder& folder : mFolders) {
        const std::string root = canonical(folder.path);
        if (root.empty()) continue;
        // The names in the folder that writing the output would replace or change: its own
        // entry, and any name there of its file. Only a file inside the folder or a hard link
        // can have one: a link in the folder that leads out of it is never read.
        std::vector<std::string> inside;
        if (below(place, root)) inside.push_back(output);
        if (exists && (below(resolved, root) || target.st_nlink > 1)) {
            for (std::string& name : namesOf(folder.path, target)) inside.push_back(name);
        }
        if (inside.empty()) continue;
        if (!folder.names) folder.names = std::make_shared<TemplateFileNames>(folder.path);
        for (const std::string& name : inside) {
            if (!folder.names->mayRead(lastComponent(name))) continue;
            if (name != output)
                return "the output " + output + " is " + name +
                       " (the same file by another name), a file of " + folder.what + " " +
                       folder.path + outcome;
            return "the output " + output + " is a file of " + folder.what + " " + folder.path +
                   outcome + " (a new name in its folder can be written)";
        }
    }
    return std::string();
}

}  // namespace TolvaneHost
