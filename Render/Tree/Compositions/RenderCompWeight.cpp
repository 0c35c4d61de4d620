// The shape items a tree draws: at each time of the main composition (the layers drawn then,
// through nested compositions on their own clocks), and in all, whatever the time.
#include <algorithm>
#include <cmath>
#include <limits>
#include <unordered_set>
#include <vector>

#include "Render/Common/WorkLimits.h"
#include "Render/Foundation/Properties/KeyframeData.h"
#include "Render/Foundation/Properties/KeyframeStream.h"
#include "Render/Foundation/TimeUnit.h"
#include "Render/Sources/AVSource.h"
#include "Render/Tree/Compositions/ActiveItemSweep.h"
#include "Render/Tree/Compositions/RenderComp.h"
#include "Render/Tree/Compositions/RenderManager.h"
#include "Render/Tree/Layers/LayerTimeExtendData.h"
#include "Render/Tree/Layers/RenderAVLayer.h"
#include "Render/Tree/Layers/RenderShapeLayer.h"

namespace Tolvane::Core {

namespace {

constexpr double kInfinity = std::numeric_limits<double>::infinity();

// A span of a composition's time in which a shape layer is drawn, with its items.
struct DrawnSpan {
    double start;
    double end;
    int64_t items;
    const RenderLayer* layer;
};

// Where the layer is visible in its composition's time: from its in point up to its out point
// (RenderLayer::visibleAt); false when never (no stretch).
bool visibleSpan(const RenderLayer& layer, double& start, double& end) {
    if (std::fabs(static_cast<float>(layer.stretch())) <= 1e-6f) return false;
    const double in = layer.layerInPoint().seconds();
    const double out = in + layer.layerDuration().seconds();
    start = std::min(in, out);
    end = std::max(in, out);
    return start < end;
}

// The clock of a nested composition as the layer showing it sets it: a time t of the layer's
// composition shows the nested time scale * t + offset, which the composition holds to its own
// frames (before 0: 0; from its end on: its last frame).
class NestedClock {
public:
    // False where the nested time is not such a line of t before drawing: a stretch map, time
    // extension or separation, a keyed time remap, a looping or backwards source, a composition
    // that sets its own clock.
    bool read(const RenderLayer& layer, const RenderComp& shown) {
        auto* av = dynamic_cast<const RenderAVLayer*>(&layer);
        AVSource* source = av != nullptr ? av->boundSource() : nullptr;
        const double fps = shown.frameRate();
        if (source == nullptr || shown.isDynamic() || !(fps > 0.0) || layer.stretchStream())
            return false;
        const std::shared_ptr<LayerTimeExtendData>& extend = layer.timeExtendData();
        if (extend && (extend->mode != LayerTimeExtendData::kModeNone || extend->separation))
            return false;
        if (source->playback() || source->sourceExtraAttribute().loop == 1) return false;
        // Without loop and playback the composition's time is the source time times a ratio.
        const double ratio = source->compTime(TimeUnit(1.0, fps)).seconds();
        const double offset = source->timeOffset();
        double remapped = 0.0;
        if (!constantRemap(layer, remapped)) return false;
        if (std::isnan(remapped)) {
            mScale = ratio / layer.stretch();
            mOffset = ratio * (offset - layer.layerStartTime().seconds() / layer.stretch());
        } else {
            mScale = 0.0;
            mOffset = ratio * (remapped + offset);
        }
        const int64_t frames = shown.durationFrame();
        mEnd = static_cast<double>(std::max<int64_t>(frames, 0)) / fps;
        mLast = static_cast<double>(std::max<int64_t>(frames - 1, 0)) / fps;
        return std::isfinite(mScale) && std::isfinite(mOffset);
    }

    // Adds to out the parts of the layer's visible span [from, to) in which the nested
    // composition shows a time of the nested span.
    void pull(const DrawnSpan& nested, double from, double to, std::vector<DrawnSpan>& out) const {
        const double a = nested.start;
        const double b = nested.end;
        auto holds = [a, b](double x) { return a <= x && x < b; };
        // The nested times (before the hold to the composition's frames) that show the span.
        double pieces[2][2];
        int count = 0;
        if (mEnd <= 0.0) {
            // No frames: every time shows 0.
            if (holds(0.0)) {
                pieces[count][0] = -kInfinity;
                pieces[count++][1] = kInfinity;
            }
        } else {
            const double lo = std::max(a, 0.0);
            const double hi = std::min(b, mEnd);
            const bool last = holds(mLast);
            if (lo < hi) {
                pieces[count][0] = holds(0.0) ? -kInfinity : lo;
                pieces[count++][1] = last && hi >= mEnd ? kInfinity : hi;
            }
            if (last && hi < mEnd) {
                pieces[count][0] = mEnd;
                pieces[count++][1] = kInfinity;
            }
        }
        for (int i = 0; i < count; ++i) {
            double start = from;
            double end = to;
            if (mScale == 0.0) {
                if (!(pieces[i][0] <= mOffset && mOffset < pieces[i][1])) continue;
            } else {
                double t0 = (pieces[i][0] - mOffset) / mScale;
                double t1 = (pieces[i][1] - mOffset) / mScale;
                if (mScale < 0.0) std::swap(t0, t1);
                start = std::max(start, t0);
                end = std::min(end, t1);
            }
            if (start < end) out.push_back(DrawnSpan{start, end, nested.items, nested.layer});
        }
    }

private:
    // The remapped time of a layer whose time remap is on and holds one value (NaN without
    // remap); false for a remap that changes with time.
    static bool constantRemap(const RenderLayer& layer, double& remapped) {
        remapped = std::numeric_limits<double>::quiet_NaN();
        const std::shared_ptr<KeyframeStream>& remap = layer.timeRemapStream();
        if (!remap || !remap->enabled() || (layer.layerFlags() & RenderLayer::kFlagTimeRemap) == 0)
            return true;
        if (remap->keyframeSize() > 1) return false;
        const std::shared_ptr<PropertyValue> value = remap->progress(0);
        if (value && value->type() == PropertyValue::kNumber) remapped = value->number();
        return true;
    }

    double mScale = 1.0;
    double mOffset = 0.0;
    double mEnd = 0.0;
    double mLast = 0.0;
};

// The spans of comp's time in which its shape layers, and those of the compositions it shows,
// are drawn, each with its items, in drawing order. Only enabled layers count, and only
// through nested clocks known before drawing: what is left out is counted as frames draw it.
// A composition on the current path is not entered again, as the drawing walk skips it.
void collectSpans(const RenderComp& comp, std::unordered_set<const RenderComp*>& onPath,
                  std::vector<DrawnSpan>& out) {
    if (!onPath.insert(&comp).second) return;
    for (const RenderLayer* layer : comp.layers()) {
        double from = 0.0;
        double to = 0.0;
        if (!layer->enabled() || !visibleSpan(*layer, from, to)) continue;
        if (auto* shape = dynamic_cast<const RenderShapeLayer*>(layer)) {
            out.push_back(
                DrawnSpan{from, to, shape->shapeItems(WorkLimits::kMaxTreeShapeItems), layer});
        }
        const RenderComp* shown = RenderComp::ShownBy(*layer);
        NestedClock clock;
        if (shown == nullptr || !clock.read(*layer, *shown)) continue;
        std::vector<DrawnSpan> nested;
        collectSpans(*shown, onPath, nested);
        for (const DrawnSpan& span : nested) clock.pull(span, from, to, out);
    }
    onPath.erase(&comp);
}

}  // namespace

const RenderLayer* RenderComp::layerPassingTreeShapeItems() const {
    std::unordered_set<const RenderComp*> onPath;
    std::vector<DrawnSpan> spans;
    collectSpans(*this, onPath, spans);
    // Only the composition's own times are drawn.
    ActiveItemSweep sweep;
    for (const DrawnSpan& span : spans) {
        sweep.add(std::max(span.start, 0.0), std::min(span.end, duration()), span.items);
    }
    const ActiveItemSweep::Peak peak = sweep.peak(WorkLimits::kMaxTreeShapeItems);
    return peak.passing == ActiveItemSweep::kNone ? nullptr : spans[peak.passing].layer;
}

std::string RenderComp::FrameShapeItemsProblem(const RenderLayer& passing) {
    return "one frame would draw more than " + std::to_string(WorkLimits::kMaxTreeShapeItems) +
           " shape items (its layer " + passing.layerID() + " passes the count)";
}

int64_t RenderComp::templateShapeItems(int64_t cap) const {
    // Each composition once, whatever shows it how often: the tree holds its layers once.
    int64_t total = 0;
    visitLayersOnce([&](const RenderLayer& layer) {
        if (auto* shape = dynamic_cast<const RenderShapeLayer*>(&layer))
            total += shape->shapeItems(cap);
        return total <= cap;
    });
    return std::min(total, cap + 1);
}

}  // namespace Tolvane::Core
