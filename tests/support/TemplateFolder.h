// A temporary template folder for import tests: files (with their sub-folders) are written from
// inline text, and the folder is removed with everything in it.
#pragma once

#include <map>
#include <string>

#include "support/ScratchFolder.h"

namespace TolvaneTest {

class TemplateFolder {
public:
    TemplateFolder();
    ~TemplateFolder();
    TemplateFolder(const TemplateFolder&) = delete;
    TemplateFolder& operator=(const TemplateFolder&) = delete;

    // The folder, without a trailing slash.
    const std::string& folder() const { return mScratch.path(); }
    std::string path(const std::string& name) const { return folder() + "/" + name; }
    // Writes text to folder/name, creating sub-folders; returns the path.
    std::string write(const std::string& name, const std::string& text) const;
    // Packs folder/name in place with the engine's pack writer (version 1, or 2 with aes).
    bool pack(const std::string& name, bool aes) const;

private:
    ScratchFolder mScratch;
};

// Installs, while it lives, a media information provider that answers the length of user
// videos by path, so that readers lay videos out without media files. Other paths are unknown.
class FakeVideoLengths {
public:
    explicit FakeVideoLengths(std::map<std::string, double> secondsByPath);
    ~FakeVideoLengths();
    FakeVideoLengths(const FakeVideoLengths&) = delete;
    FakeVideoLengths& operator=(const FakeVideoLengths&) = delete;
};

}  // namespace TolvaneTest
