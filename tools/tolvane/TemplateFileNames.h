// Which files of a template folder the template may read, told by their names. The engine reads
// a file of the folder only when a string of the template's texts names it: the description
// (ze.json, config.json or data.json, plain or packed) and the data files it names, which may
// name further files (ZE1 datas/ files, mask data). It looks for a name in the folder, in
// assets/ or datas/, or after a Bodymovin folder part, reads an image sequence "img.png" as
// img_0.png, img_1.png, ..., and plays music.mp3, music.aac or music.wav. So a file may be read
// when its name is the last component of such a string or a numbered frame of one, a
// description's or the music's. When the texts cannot all be read (too large, damaged or not
// JSON), every file of the folder counts as read.
#pragma once

#include <set>
#include <string>

namespace TolvaneHost {

class TemplateFileNames {
public:
    // Reads the folder's texts.
    explicit TemplateFileNames(const std::string& folder);

    // True when a file of the folder named fileName (its last component) may be read.
    bool mayRead(const std::string& fileName) const;

private:
    bool mEverything = false;
    std::set<std::string> mNames;
};

}  // namespace TolvaneHost
