// The compositor's watermarks: full-frame images laid over the output picture, each for the
// whole output or for a range of it. An image comes from a file, read when the overlay is
// prepared, or is a copy of the picture a view of the application showed when the list's view
// pictures were taken. An image is stretched over the whole frame (it should have the output's
// aspect ratio and be transparent where the video is to show), blended with premultiplied alpha
// ("over"), and faded in over the frame before its range and out over the frame after it:
//   opacity rises linearly from 0 at s - 1/f to 1 at s, stays 1 until s + d, and falls to 0 at
//   s + d + 1/f (s, d the range in output seconds, f the output frame rate); outside it is 0.
// A watermark whose range is exactly the whole output is simply shown everywhere. A range that
// reaches past the output's end is cut at the end.
//
// Images are read, premultiplied and scaled once by prepare(); blending a frame allocates
// nothing. Not thread-safe.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "RenderPlatforms/Linux/Services/Compositor/MediaTimeRange.h"
#include "RenderPlatforms/Linux/Services/Media/PixelBuffer.h"

namespace Tolvane::Core {

struct WatermarkTiming {
    bool animated = false;  // false: full opacity over the whole output
    double start = 0;       // s, seconds of output time
    double duration = 0;    // d, after cutting at the output's end
    double frameRate = 0;   // f

    // The timing of a watermark range on an output of the given length and rate.
    static WatermarkTiming make(const MediaTimeRange& range, const MediaTime& outputDuration,
                                double frameRate);
    // Opacity in [0, 1] at output time t seconds.
    double opacityAt(double t) const;
};

// A picture of a view: straight-alpha R, G, B, A rows from the top, packed.
struct WatermarkPicture {
    std::vector<uint8_t> rgba;
    int width = 0;
    int height = 0;
};

// The watermarks in the order added. Image files and views are kept in lists of their own; the
// n-th watermark of a kind takes the n-th entry of its kind's list.
struct WatermarkList {
    enum class Kind { ImageFile = 0, View = 1 };
    // Copies a view's picture as it is at the time of the call. False when the view has none.
    using PictureSource = std::function<bool(WatermarkPicture& picture)>;

    std::vector<std::string> files;
    std::vector<PictureSource> views;
    // One per view, as takeViewPictures() found them; null for a view that showed nothing.
    // Shared, never changed: every copy of the list shows the same pictures.
    std::vector<std::shared_ptr<const WatermarkPicture>> viewPictures;
    std::vector<Kind> types;             // one per watermark
    std::vector<MediaTimeRange> ranges;  // one per watermark, output times

    void addFile(const std::string& path, const MediaTimeRange& range);
    void addView(PictureSource view, const MediaTimeRange& range);
    // Copies every view's picture now, on the calling thread; the overlay shows these copies
    // whatever the views show later.
    void takeViewPictures();
    bool empty() const { return types.empty(); }
    size_t size() const { return types.size(); }
};

class WatermarkOverlay {
public:
    // Reads every image file, takes the views' pictures as the list holds them, and scales each
    // to width x height (in the frames' format). False, with a log line, when an image file
    // cannot be decoded (within the limits of decoded pictures). A view without a picture adds
    // nothing, silently: it shows no content.
    bool prepare(const WatermarkList& list, int width, int height, const MediaTime& outputDuration,
                 double frameRate, PixelFormat format);

    bool empty() const { return mLayers.empty(); }
    size_t layerCount() const { return mLayers.size(); }
    // True when some watermark is visible at output time t.
    bool visibleAt(double t) const;
    // Blends the visible watermarks over frame (of the prepared size) at output time t, in the
    // order they were added.
    void blend(PixelBuffer& frame, double t) const;

    // One pixel of a premultiplied watermark (four bytes, the last alpha) over dst with opacity
    // given as 0..255; exposed for tests of the arithmetic.
    static void blendPixel(const uint8_t* premultiplied, int opacity255, uint8_t* dst);

private:
    struct Layer {
        PixelBuffer pixels;  // premultiplied, output size
        WatermarkTiming timing;
    };
    // Premultiplies a straight-alpha picture (packed rows, B, G, R, A when bgra, else R, G, B, A)
    // into format, stretches it to width x height and adds it with the timing.
    void addLayer(const uint8_t* straight, bool bgra, int w, int h, int width, int height,
                  PixelFormat format, const WatermarkTiming& timing);

    std::vector<Layer> mLayers;
};

}  // namespace Tolvane::Core
