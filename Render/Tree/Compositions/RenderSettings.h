// The switches and numbers that govern one render tree as a whole: the template's RenderOptions
// (audio, the decode-ahead cache and its budget, asset looping, the resolution ratio, compositor
// mipmapping) and a cache of media metadata by path; plus the conversions of sizes, points and
// transforms by the ratio that every layer, effect and source sizing a texture or a coordinate
// goes through.
//
// A template's Config owns the options; the tree's GPU state builds its settings from a copy of
// them when the tree is built, so later changes to the template's options do not reach the tree.
// No lock: used by one thread at a time.
//
// The class-wide part is the process-wide font registry (FreeType faces by script, PostScript
// name, family and path), defined in Render/Text. The first settings object of the process loads
// the system fonts into it: the files fontconfig finds for "Noto Sans CJK SC" (the default font),
// "DejaVu Sans" and "Noto Color Emoji", in that order and with the same priority.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <list>
#include <map>
#include <string>
#include <vector>

#include "Render/Foundation/Math/AffineT.h"
#include "Render/Foundation/Math/Mat4T.h"
#include "Render/Foundation/Math/Vec2T.h"
#include "Render/Foundation/Math/Vec2i.h"
#include "Render/Import/Model/RenderOptions.h"
#include "Render/Sources/VideoSourceMetadata.h"
#include "Render/Text/FontRegistry.h"

namespace Tolvane::Core {

class Shape;

class RenderSettings : public RenderOptions, public FontRegistry {
public:
    // The defaults; the first construction in the process loads the system fonts.
    RenderSettings();
    // The given options (a render tree's); the system fonts are left to the first text builder.
    explicit RenderSettings(const RenderOptions& options);

    // The integer and scalar forms (see RenderOptions) beside the forms below.
    using RenderOptions::convertByResolutionRatio;
    Vec2T<float> convertByResolutionRatio(const Vec2T<float>& value) const;
    // Each component truncated toward zero, without the 0.001 snapping of the int form.
    Vec2i convertByResolutionRatio(const Vec2i& value) const;
    // The translation scaled; the linear part unchanged.
    AffineT<float> convertByResolutionRatio(const AffineT<float>& value) const;
    // direct: the translation scaled. Otherwise the matrix is taken to the 2D layer convention
    // of a w x h layer, its translation scaled, and taken back for the scaled size.
    Mat4T<float> convertByResolutionRatio(const Mat4T<float>& matrix, float width, float height,
                                          bool direct) const;
    // Scales the outline in place by the ratio (untouched at 1 or for null); returns it.
    Shape* convertByResolutionRatio(Shape* shape) const;

    // Metadata of media files probed so far, by path (videos and GIFs share the map).
    void addVideoSourceMetadata(const std::string& path, VideoSourceMetadata metadata);
    void removeVideoSourceMetadata(const std::string& path);
    void clearVideoSourceMetadata();
    // The stored record, or null; valid until the entry is removed or the map cleared.
    VideoSourceMetadata* findMetadataByName(const std::string& path);
    // The metadata of a video file: probed once through a frame source opened without a GL
    // context, then cached by path (a file without pictures is cached as such). Null for an
    // empty path. The record is mutable: readers store derived timing values into it.
    VideoSourceMetadata* findVideoMetaData(const std::string& path);
    // The same for a GIF file, read without decoding its pictures.
    VideoSourceMetadata* findGifMetaData(const std::string& path);

private:
    std::map<std::string, VideoSourceMetadata> mVideoMetadata;
};

}  // namespace Tolvane::Core
