// The table of limits for the templates the managers of the camera mode lay over a tree (camera
// templates, stickers, filters), kept as for the template shown: the overlay's main composition
// within the table's size, rate and length before anything of it is built, and the tree, with the
// overlay spliced in, drawing at most WorkLimits::kMaxLayerInstances layers a frame (every walk
// over the tree is bounded by that count).
#pragma once

namespace Tolvane::Core {

class Config;
class RenderComp;

class OverlayLimits {
public:
    OverlayLimits() = delete;

    // False, with a log line naming the kind of overlay ("sticker"...), for a template past the
    // table.
    static bool templateFits(const Config& config, const char* kind);
    // False, with a log line, when one frame of the tree would draw more layers than the table
    // allows or one of its layers carries more effects than it allows.
    static bool treeFits(const RenderComp& tree, const char* kind);
};

}  // namespace Tolvane::Core
