// TLTemplateFiles: which files of a template folder the engine may read, from the engine's one
// table of the names it reads them by. Besides the files a description names, the engine reads
// files by fixed names (the descriptions, the loop music, a ZE2 template's animation overlay) and
// by names made from a given one (the frames of an image sequence or a face sticker, the smaller
// variants of a media file). An application that writes into a template folder (the tolvane
// host among them) asks here so as never to replace such a file, before it loads the template;
// once the template is built, TLTemplate::resolvedFiles names the files read themselves, however
// their names are composed. Class methods only; never instantiated; callable from any thread.
#pragma once

#include <string>
#include <vector>

class TLTemplateFiles {
public:
    TLTemplateFiles() = delete;

    // The files read by fixed names, as paths relative to the template folder ("ze.json",
    // "config.json", "data.json", "music.mp3", "music.aac", "music.wav",
    // "datas/animation.json"). Each is read when it is there, whatever the description says.
    static std::vector<std::string> fixedFiles();
    // The folders, relative to the template folder, where a name a description gives is looked
    // for: "" (the folder itself), "assets/" and "datas/".
    static std::vector<std::string> lookupFolders();
    // The names a description may give that make the engine read a file named fileName (its last
    // component): fileName itself and the names it may be a numbered frame ("seq_3.png" of
    // "seq.png", "hat3.png" of "hat.png") or a smaller variant ("clip_ze50.mp4" of "clip.mp4")
    // of.
    static std::vector<std::string> namesReading(const std::string& fileName);
};
