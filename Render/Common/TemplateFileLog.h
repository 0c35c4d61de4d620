// The files of one loaded template that the engine resolved: every path its template path
// resolver gave out (TemplatePathResolver, made with this log), whether the file is there or not.
// Nothing of a template folder is opened but through the resolver, so the log holds each file
// the template leads the engine to, however the name was composed: the description, the music,
// assets of every folder, Bodymovin "u" + "p", the frames of an image sequence, data files and
// the files they name, mask shapes, fonts, face sticker pictures, replacement text fonts.
//
// An application that writes files asks for the log (through TLTemplate::resolvedFiles) so that
// no output replaces one of them. Resolution goes on while the tree is built and, for a few
// files read when first drawn, while it draws: the log holds what was resolved so far.
//
// Thread-safe: the tree is built and drawn on the drawing thread while the application may ask.
#pragma once

#include <mutex>
#include <set>
#include <string>
#include <vector>

namespace Tolvane::Core {

class TemplateFileLog {
public:
    // Records a resolved path (an empty one is nothing).
    void note(const std::string& path);
    // The paths recorded, each once, in the order of their letters.
    std::vector<std::string> paths() const;
    // The paths recorded and, beside each, the smaller variants of it that are there as regular
    // files (TemplateFileTable::ResolutionVariant), which the engine may read in its place.
    std::vector<std::string> filesWithVariants() const;

private:
    mutable std::mutex mLock;
    std::set<std::string> mPaths;
};

}  // namespace Tolvane::Core
