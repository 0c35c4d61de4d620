/*
 * Turns names from a template description into paths under the template folder. The public resolve
 * methods end in resolveIn, which checks the text of the name first and then, if something exists
 * there, where its links lead. The result passes through noted, which records it when a log was
 * given. An empty string means refused, while a non-empty path may still name a missing file.
 */
#include "Render/Common/TemplatePathResolver.h"

#include <sys/stat.h>
#include <algorithm>
#include <climits>
#include <cstdlib>

#include "Render/Common/TemplateFileLog.h"
#include "Render/Log/corelog/ZELog.h"

namespace Tolvane::Core {

namespace {

// An empty folder stays empty, since a slash added to it would name the root directory; resolveIn
// then gives nothing for it.
std::string withSlash(std::string folder) {
    if (!folder.empty() && folder.back() != '/') folder.push_back('/');
    return folder;
}

// realpath of an existing path; empty when it cannot be resolved.
std::string canonical(const std::string& path) {
    char buffer[PATH_MAX];
    if (!::realpath(path.c_str(), buffer)) return std::string();
    return std::string(buffer);
}

bool exists(const std::string& path) {
    struct stat info;
    // lstat looks at the link itself, so a dangling link counts as existing; canonical then fails
    // on it and the name is refused instead of being returned as missing.
    return ::lstat(path.c_str(), &info) == 0;
}

// A printable form of a refused name for the log: NUL bytes and control characters shown as '?'.
std::string printable(const std::string& name) {
    std::string shown = name.substr(0, 200);
    for (char& c : shown) {
        if (static_cast<unsigned char>(c) < 0x20) c = '?';
    }
    return shown;
}

}  // namespace

TemplatePathResolver::TemplatePathResolver(std::string folder, std::shared_ptr<TemplateFileLog> log)
    : mFolder(withSlash(std::move(folder))), mLog(std::move(log)) {}

std::string TemplatePathResolver::noted(std::string path) const {
    if (mLog) mLog->note(path);
    return path;
}

bool TemplatePathResolver::IsSafeRelativeName(const std::string& name) {
    if (name.empty() || name.front() == '/') return false;
    if (name.find('\0') != std::string::npos) return false;
    size_t start = 0;
    // Each component is compared whole, so "a..b" passes while "a/../b" is refused at its second
    // component, start 2 and end 4.
    while (start <= name.size()) {
        size_t end = name.find('/', start);
        if (end == std::string::npos) end = name.size();
        if (name.compare(start, end - start, "..") == 0) return false;
        start = end + 1;
    }
    return true;
}

std::string TemplatePathResolver::resolveIn(const std::string& base, const std::string& subfolder,
                                            const std::string& name) {
    if (name.empty() || base.empty()) return std::string();
    if (!IsSafeRelativeName(name) || (!subfolder.empty() && !IsSafeRelativeName(subfolder))) {
        ZELogWarn("Template file name refused (absolute, \"..\" or NUL): %s",
                  printable(subfolder + name).c_str());
        return std::string();
    }
    // The parts are joined as they stand, so a subfolder must bring its own slash: "assets/" and
    // "a.png".
    std::string joined = base + subfolder + name;
    if (!exists(joined)) return joined;  // missing: the caller reports it when it opens the path

    // The name exists: after following symbolic links it must still lie inside the folder.
    std::string root = canonical(base);
    std::string target = canonical(joined);
    // The slash is part of the comparison: with the root "/t/a", the target "/t/ab/x" would match
    // "/t/a" but does not match "/t/a/".
    if (root.empty() || target.empty() || target.compare(0, root.size() + 1, root + "/") != 0) {
        ZELogWarn("Template file name refused (leads outside the template folder): %s",
                  printable(subfolder + name).c_str());
        return std::string();
    }
    return joined;
}

std::string TemplatePathResolver::resolve(const std::string& name,
                                          const std::string& subfolder) const {
    return noted(resolveIn(mFolder, subfolder, name));
}

std::string TemplatePathResolver::resolveFont(const std::string& name,
                                              const std::string& fontFolder) const {
    std::string inTemplate = resolveIn(mFolder, std::string(), name);
    // resolveIn also returns a path for a missing file, so existence is tested again before the
    // template's own font wins over the font folder.
    if (!inTemplate.empty() && exists(inTemplate)) return noted(std::move(inTemplate));
    // Checking the name here keeps resolveIn from logging the same textual refusal a second time.
    if (!fontFolder.empty() && IsSafeRelativeName(name)) {
        std::string inFonts = resolveIn(withSlash(fontFolder), std::string(), name);
        if (!inFonts.empty() && exists(inFonts)) return noted(std::move(inFonts));
    }
    // Found in neither folder: the path inside the template is given out, so the caller reports
    // that one as missing; it is empty if the name was refused there.
    return noted(std::move(inTemplate));
}

std::string TemplatePathResolver::resolveBodymovinAsset(const std::string& u,
                                                        const std::string& p) const {
    // A URI ("https://...", "file:///...", "data:...") names no file of the folder: remote and
    // local addresses are never fetched, and embedded data is decoded by the builder, not here.
    for (const std::string* part : {&u, &p}) {
        const size_t colon = part->find(':');
        const size_t scheme = part->find_first_not_of(
            "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789+.-");
        // An address has only scheme characters before its first colon, and at least two of them.
        // In "data:image" both positions are 4, so it is refused; in "my file:1.png" the space at
        // 2 comes before the colon at 7, so it goes on to resolve.
        if (colon != std::string::npos && colon > 1 && scheme == colon) {
            ZELogWarn(
                "Bodymovin asset refused: %s is an address, not a file of the template "
                "folder",
                printable(part->substr(0, std::min<size_t>(part->size(), 64))).c_str());
            return std::string();
        }
    }
    return resolve(p, u);
}

std::string TemplatePathResolver::Resolve(const std::string& folder, const std::string& name,
                                          const std::string& subfolder) {
    return TemplatePathResolver(folder).resolve(name, subfolder);
}

}  // namespace Tolvane::Core
