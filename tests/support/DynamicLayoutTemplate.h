// Dynamic ZE2 templates for the layout tests, as text: a 32 x 16 frame at 30 fps, every part
// 30 frames, every source composition 16 x 8 showing its file at its top left through a
// "_source_img_" layer of the template picture "user.png" (assets/user.png, 16 x 8, which the
// test writes).
#pragma once

#include <string>
#include <vector>

namespace TolvaneTest::DynamicLayout {

constexpr int kWidth = 32;
constexpr int kHeight = 16;

// An AV layer of the source key with its top left at (x, y), shown for the frames.
std::string layer(const std::string& key, int x, int y, const std::string& uiKey = "",
                  int frames = 30);
std::string comp(const std::string& name, int w, int h, const std::vector<std::string>& layers,
                 int frames = 30);
std::string sourceComp(const std::string& name, int frames = 30);

// The entrance of one source, segments A (two sources, the second at x 16) and B (one), the exit
// of one, a green background over the whole frame and a white 4 x 4 foreground at (28, 12).
std::string description();

// The same template as description() written as the ZE1 reader's config.json.
std::string ze1Description();

// Parts with given numbers of sources (-1: no entrance or exit), all of the same length and every
// segment with the same entrance offset; no background or foreground.
struct Layout {
    int entrance = -1;
    std::vector<int> segments;
    int exit = -1;
    int frames = 30;
    int segmentOffset = 0;
    // A background and a foreground of this many frames (-1: none).
    int backdropFrames = -1;
};
std::string layoutDescription(const Layout& layout);

}  // namespace TolvaneTest::DynamicLayout
