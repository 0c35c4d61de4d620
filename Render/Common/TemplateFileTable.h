// The names under which the engine reads files of a template folder besides the names a
// description gives: the descriptions themselves, the loop music and a ZE2 template's animation
// overlay, read by fixed names; and the names made from a given one: the frames of an image
// sequence ("seq.png" read as seq_0.png, seq_1.png, ...), of a face sticker ("hat.png" as
// hat0.png, hat1.png, ...) and the smaller variants of a media file ("clip.mp4" as
// clip_ze75.mp4, clip_ze50.mp4, clip_ze25.mp4).
//
// Every reader takes its names from here, and so does an application that must know which files
// of a folder a template may read (TLTemplateFiles): a name read anywhere else would be missed.
#pragma once

#include <string>
#include <vector>

namespace Tolvane::Core {

class TemplateFileTable {
public:
    TemplateFileTable() = delete;

    // The descriptions, in the order a folder is probed for them (ZE2, ZE1, Bodymovin).
    static constexpr const char* kDescriptions[] = {"ze.json", "config.json", "data.json"};
    // The loop music, in the order it is looked for.
    static constexpr const char* kMusic[] = {"music.mp3", "music.aac", "music.wav"};
    // Where the media and the data files a description names are looked for.
    static constexpr const char* kAssetFolder = "assets/";
    static constexpr const char* kDataFolder = "datas/";
    // A ZE2 template's animation overlay, in the data folder.
    static constexpr const char* kOverlayAnimation = "animation.json";
    // The smaller variants of a media file, largest first: 75, 50 and 25 percent.
    static constexpr const char* kResolutionSuffixes[] = {"_ze75", "_ze50", "_ze25"};

    // Every file read by a fixed name, relative to the template folder: "ze.json", ...,
    // "music.mp3", ..., "datas/animation.json".
    static std::vector<std::string> FixedFiles();

    // Frame index of the image sequence name: "dir/seq.png" and 3 give "dir/seq_3.png".
    static std::string SequenceFrame(const std::string& name, int index);
    // Frame index of the face sticker name: "dir/hat.png" and 3 give "dir/hat3.png".
    static std::string StickerFrame(const std::string& name, int index);
    // The variant kind (an index of kResolutionSuffixes) of a media file: "a.mp4" and 1 give
    // "a_ze50.mp4". The path itself for another kind.
    static std::string ResolutionVariant(const std::string& path, int kind);

    // The names a description may give that make the engine read a file named fileName (a last
    // component): fileName itself, and every name it may be a frame or a variant of, or a variant
    // of a frame of ("seq_3_ze50.png" gives itself, "seq_3.png" and "seq.png" among others).
    static std::vector<std::string> NamesReading(const std::string& fileName);
};

}  // namespace Tolvane::Core
