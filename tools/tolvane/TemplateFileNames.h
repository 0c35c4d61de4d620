// Which files of a template folder the template may read, told from the folder's names before the
// template is loaded: the host's early check, which spares the cost of a load for most outputs
// it refuses (the files the engine resolves for the built template are the full answer,
// TLTemplate::resolvedFiles). The engine reads files of the folder by fixed names
// (TLTemplateFiles::fixedFiles: the descriptions, the loop music, the animation overlay) and by
// the names its texts give: the description, and the data files it names, which may name
// further files. It looks for a name in the folder, in assets/ or datas/, or after a Bodymovin
// folder part, and reads numbered frames and smaller variants of it
// (TLTemplateFiles::namesReading). So a file may be read when its path is a fixed one, or when
// the last component of a string of those texts is its name or a name it is a frame or variant
// of. A name the template composes of several strings (a Bodymovin "u" that holds part of the
// file name) is not seen here.
//
// The texts are streamed, each up to the engine's bound of a template file, and only the strings
// that name a file of the folder are kept: the answer does not depend on the texts' size and
// memory stays that of the folder's names. When a text the template reads cannot be read
// (larger than that bound, a damaged pack, a string longer than the memory left can hold), any
// file of the folder may be read.
#pragma once

#include <functional>
#include <set>
#include <string>

namespace TolvaneHost {

class TemplateFileNames {
public:
    // Why a file may be read.
    enum class Reading {
        kNo,       // nothing makes the engine read it
        kFixed,    // its path is one the engine reads by a fixed name
        kNamed,    // a text names it
        kUnknown,  // a text could not be read (unreadText())
    };

    // Reads the folder's texts; fileNames holds the last components of the folder's files.
    TemplateFileNames(const std::string& folder, const std::set<std::string>& fileNames);

    // Why the file at relativePath in the folder ("assets/photo.png") may be read.
    Reading reading(const std::string& relativePath) const;
    // The text that could not be read, when one could not.
    const std::string& unreadText() const { return mUnreadText; }

private:
    std::set<std::string, std::less<>> mFixed;
    std::set<std::string, std::less<>> mNames;
    std::string mUnreadText;
};

}  // namespace TolvaneHost
