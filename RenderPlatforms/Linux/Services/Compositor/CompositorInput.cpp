/*
 * Fills the compositor settings from an input file, by one route for videos and another for GIFs,
 * told apart by the file's first bytes. The video route probes the file, moves its display matrix
 * so the turned picture starts at the origin, and derives size, frame rate and time range, keeping
 * a transform or size the caller already chose. The GIF route reads the frame delays and takes
 * size, rate and length from them.
 */
#include "RenderPlatforms/Linux/Services/Compositor/CompositorInput.h"

#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <vector>

#include "Render/Common/RegularFile.h"
#include "Render/Sources/MediaInfoProvider.h"
#include "RenderPlatforms/Linux/Services/Compositor/AudioMixer.h"
#include "RenderPlatforms/Linux/Services/Compositor/GifTimeline.h"
#include "RenderPlatforms/Linux/Services/Compositor/ImageContentType.h"
#include "tolvane/TLCommon.h"

namespace Tolvane::Core {
namespace {

// Display matrices store 16.16 fixed point: snap values within this of a whole number.
constexpr double kSnap = 1e-4;

// 0.99998 becomes 1, while 0.9998 is kept. Exact whole numbers matter because transforms are later
// compared with ==.
double snapped(double v) {
    const double r = std::round(v);
    return std::fabs(v - r) < kSnap ? r : v;
}

}  // namespace

// Size of the box around the turned picture. A quarter turn (a 0, b 1, c -1, d 0) makes 1920x1080
// into 1080x1920.
void CompositorInput::turnedSize(const AffineTransform& t, int width, int height, double& outWidth,
                                 double& outHeight) {
    outWidth = std::fabs(t.a) * width + std::fabs(t.c) * height;
    outHeight = std::fabs(t.b) * width + std::fabs(t.d) * height;
}

AffineTransform CompositorInput::placedTransform(const AffineTransform& transform, int width,
                                                 int height) {
    AffineTransform t = transform;
    t.a = snapped(t.a);
    t.b = snapped(t.b);
    t.c = snapped(t.c);
    t.d = snapped(t.d);
    // The file's own offset is dropped and worked out again from the four mapped corners. For that
    // quarter turn of a 1920x1080 picture, the smallest x is -1080, so tx becomes 1080 and ty 0.
    t.tx = t.ty = 0;
    const double xs[4] = {0, double(width), 0, double(width)};
    const double ys[4] = {0, 0, double(height), double(height)};
    double minX = INFINITY, minY = INFINITY;
    for (int i = 0; i < 4; ++i) {
        double x, y;
        t.apply(xs[i], ys[i], x, y);
        minX = std::min(minX, x);
        minY = std::min(minY, y);
    }
    t.tx = -minX + 0.0;  // + 0.0 turns -0 into 0
    t.ty = -minY + 0.0;
    return t;
}

bool CompositorInput::openVideo(CompositorSettings& s, const std::string& path) {
    s.outputVolume = 1.0f;
    s.input = path;
    // FFmpeg could read a GIF as video, but GIFs take their own route (exact frame delays).
    // Opened without blocking: a named pipe in place of the input is refused, not waited on.
    uint8_t head[16] = {};
    FILE* in = RegularFile::openStream(path, "video");
    if (in == nullptr) return false;
    const size_t headLength = std::fread(head, 1, sizeof head, in);
    std::fclose(in);
    if (ImageContentType::isGif(head, headLength)) return false;
    MediaInfo info;
    // Capped like the mixer's own track limit, so a file claiming thousands of tracks does not
    // yield thousands of volumes.
    if (!MediaInfoProvider::shared()->probe(path, info)) return false;
    // One volume per sound track, each mixed into the output.
    const int tracks = std::min(info.audioTrackCount, AudioMixer::kMaxTracksPerFile);
    for (int k = 0; k < tracks; ++k) s.inputVolumes.push_back(1.0f);
    if (!info.hasVideo || info.width < 1 || info.height < 1) return false;

    AffineTransform file;
    file.a = info.transform[0];
    file.b = info.transform[1];
    file.c = info.transform[2];
    file.d = info.transform[3];
    const AffineTransform preferred = placedTransform(file, info.width, info.height);
    s.naturalWidth = info.width;
    s.naturalHeight = info.height;
    s.preferredTransform = preferred;
    // An identity transform counts as not chosen and gives way to the file's. This has to precede
    // the size below, which is computed from the transform.
    if (s.renderTransform.isIdentity()) s.renderTransform = preferred;
    // A render size equal to the GIF size counts as not chosen, which also replaces the size left
    // by an earlier openGif() on the same settings.
    if (s.renderWidth == s.gifWidth && s.renderHeight == s.gifHeight) {
        turnedSize(s.renderTransform, info.width, info.height, s.renderWidth, s.renderHeight);
    }
    // Rounded up to a whole rate: 29.97 gives 30. The 1e-6 keeps 25.0000001 at 25, and an unknown
    // rate becomes 30.
    s.frameRate = info.fps > 0 ? int(std::ceil(info.fps - 1e-6)) : 30;
    s.inputDuration = info.durationTime.isValid() ? info.durationTime
                                                  : MediaTime::fromSeconds(info.duration, 1000000);
    s.timeRange = MediaTimeRange(MediaTime(0, 1), s.inputDuration);
    return true;
}

// The settings are written only after the last check, so a refused file leaves them as they were.
// A file over the size limit is logged but still read.
bool CompositorInput::openGif(CompositorSettings& s, const std::string& path) {
    struct stat st {};
    // Tested before the stream is opened, since opening a named pipe would wait for a writer.
    if (stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
    if (st.st_size > kLargeGifBytes) TLCommon::printLog("gif is too large", 4);
    uint8_t head[16] = {};
    std::ifstream in(path, std::ios::binary);
    in.read(reinterpret_cast<char*>(head), sizeof head);
    // gcount() is passed because a file shorter than 16 bytes fills only part of head.
    if (!ImageContentType::isGif(head, size_t(in.gcount()))) {
        TLCommon::printLog("file type error", 4);
        return false;
    }
    GifTimeline timeline;
    if (!timeline.read(path)) {
        TLCommon::printLog("file type error", 4);
        return false;
    }
    s.input = path;
    s.gifWidth = timeline.width();
    s.gifHeight = timeline.height();
    s.renderWidth = s.gifWidth;
    s.renderHeight = s.gifHeight;
    // Cut, not rounded, to whole microseconds: 1.25 s becomes 1250000 / 1000000.
    const float total = timeline.totalDuration();
    s.timeRange = MediaTimeRange(
        MediaTime(0, 1), MediaTime(static_cast<int64_t>(std::trunc(total * 1000000.0f)), 1000000));
    s.isGif = true;
    s.gifFrameRate = timeline.frameRate();
    return true;
}

}  // namespace Tolvane::Core
