// Frames per second of a 1280 x 720 shape layer with animated content: eight groups, each a
// rounded rectangle, a star and an ellipse under a solid fill, a gradient fill and a stroke, a
// trimmed stroked line and a repeater of four copies. Argument 0 animates the geometry
// (rectangle size, star radius, trim end), so the meshes are rebuilt every frame; argument 1
// animates only the groups' transforms, so the meshes stay and only matrices change. The
// "meshes" counter is the number of mesh rebuilds per frame. Each frame ends with glFinish.
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "Render/Foundation/Properties/KeyframeStream.h"
#include "Render/Foundation/Properties/NamedGroupStream.h"
#include "Render/Foundation/Properties/PropertyValue.h"
#include "Render/GPU/Driver.h"
#include "Render/GPU/GLContextPool.h"
#include "Render/Import/Model/Config.h"
#include "Render/Import/Model/TemplateType.h"
#include "Render/Shape/PLEllipse.h"
#include "Render/Shape/PLGradientFillBrush.h"
#include "Render/Shape/PLGroup.h"
#include "Render/Shape/PLPolyStar.h"
#include "Render/Shape/PLRect.h"
#include "Render/Shape/PLRepeatEffector.h"
#include "Render/Shape/PLShape.h"
#include "Render/Shape/PLSolidFillBrush.h"
#include "Render/Shape/PLSolidStrokeBrush.h"
#include "Render/Shape/PLTrimEffector.h"
#include "Render/Tree/Compositions/RenderManager.h"
#include "Render/Tree/Layers/RenderShapeLayer.h"

using namespace Tolvane::Core;

namespace {

// Builds a scene of animated shape groups in its own GL context and times how fast it draws. The
// benchmark argument decides which streams get keyframes while the scene is built, so both
// variants draw the same shapes and differ only in what moves. An untimed draw comes first, then
// the timed loop steps through the composition's frames and wraps around. Mesh rebuilds are read
// as the difference of two running totals, one taken before the loop and one after it.
constexpr int kWidth = 1280;
constexpr int kHeight = 720;
constexpr int kGroups = 8;
constexpr double kFps = 30.0;

PropertyValue number(double v) { return PropertyValue(v, PropertyValue::kNumber); }
// The spatial flag is true for the values used as positions here and false for the rectangle's
// sizes.
PropertyValue point(float x, float y, bool spatial) {
    return PropertyValue(Vec2T<float>(x, y), spatial);
}

// Clears the stream first, so exactly two linear keys remain and the value moves steadily from one
// to the other. The stream is dereferenced unchecked and must not be null.
void animate(const std::shared_ptr<KeyframeStream>& stream, const PropertyValue& from,
             const PropertyValue& to) {
    stream->clearKeyframes();
    stream->addKeyframe(0, from, kInterpolatorLinear);
    stream->addKeyframe(10000, to, kInterpolatorLinear);
}

// The cast gives null when the named stream is not a KeyframeStream, and animate would then
// dereference null, so the names passed in must match streams that can take keyframes.
std::shared_ptr<KeyframeStream> transformStream(PLGroup& group, const char* name) {
    return std::dynamic_pointer_cast<KeyframeStream>(group.transformGroup()->stream(name));
}

// Owns everything one run draws. A null manager after construction means that no context could be
// obtained or made current; callers must check it before using the layer or the groups.
struct Scene {
    explicit Scene(bool geometry) {
        context = GLContextGet(kWidth, kHeight, nullptr);
        if (context == nullptr || !GLContextMakeCurrent(context)) return;
        config = std::make_unique<Config>(kWidth, kHeight, kFps, 300, "bench", TemplateTypeBlank);
        config->setBackgroundColor({0, 0, 0, 1});
        manager = std::make_unique<RenderManager>(config.get(), context, false, 0, -1);
        layer = manager->addShape();
        layer->setAnchor(Vec3T<float>(0, 0, 0));
        layer->setPosition(Vec3T<float>(0, 0, 0));
        PLGroup& root = *layer->rootShapeGroup();
        for (int i = 0; i < kGroups; ++i) {
            auto group = std::make_shared<PLGroup>(layer);
            // Centres the groups in a grid of four columns and two rows, each cell 320 x 360,
            // which fills the 1280 x 720 picture. Group 5, for example, lands in column 1, row 1,
            // at (480, 540).
            const float x = 160.0f + 320.0f * static_cast<float>(i % 4);
            const float y = 180.0f + 360.0f * static_cast<float>(i / 4);
            group->setPosition({x, y});
            auto rect = std::make_shared<PLRect>(Vec2T<float>(120, 80), Vec2T<float>(0, 0), 12);
            rect->sizeStream()->setDefaultValue(point(120, 80, false));
            rect->roundnessStream()->setDefaultValue(number(12));
            auto star = std::make_shared<PLPolyStar>(kPLPolyStarStar, 5.0f, Vec2T<float>(0, 0),
                                                     25.0f, 60.0f);
            auto ellipse = std::make_shared<PLEllipse>(Vec2T<float>(50, 30), Vec2T<float>(50, -60));
            group->addPath(rect, -1);
            group->addPath(star, -1);
            group->addPath(ellipse, -1);
            group->addBrush(std::make_shared<PLSolidFillBrush>(0.2f, 0.5f, 0.9f), -1);
            auto gradient = std::make_shared<PLGradientFillBrush>();
            gradient->addColorStop(0, 1, 0.8f, 0);
            gradient->addColorStop(10000, 0.8f, 0, 0.4f);
            // The gradient runs the 120 px width the rectangle starts with. These points are not
            // keyed, so they stay put while the geometry variant widens the rectangle to 200.
            gradient->setStartPoint({-60, 0});
            gradient->setEndPoint({60, 0});
            gradient->setOpacity(60);
            group->addBrush(gradient, -1);
            auto stroke = std::make_shared<PLSolidStrokeBrush>(1, 1, 1);
            stroke->setWidth(4);
            stroke->setLineJoinStyle(kPLLineJoinRound);
            group->addBrush(stroke, -1);

            // A trimmed line under its own stroke, then a repeater of the star.
            auto trimmed = std::make_shared<PLGroup>(layer);
            trimmed->addPath(PLPath::line({-100, 120}, {100, 120}), -1);
            auto trim = std::make_shared<PLTrimEffector>();
            trimmed->addEffector(trim, -1);
            auto trimStroke = std::make_shared<PLSolidStrokeBrush>(1, 0.4f, 0);
            trimStroke->setWidth(6);
            trimStroke->setLineCapStyle(kPLLineCapRound);
            trimmed->addBrush(trimStroke, -1);
            group->addGroup(trimmed, -1);

            // A group of its own keeps the repeater and the green fill to this small polygon.
            // Neither variant puts keyframes on it; it moves only with its parent group.
            auto repeated = std::make_shared<PLGroup>(layer);
            auto small = std::make_shared<PLPolyStar>(kPLPolyStarPolygon, 6.0f,
                                                      Vec2T<float>(-90, -120), 0.0f, 12.0f);
            repeated->addPath(small, -1);
            auto repeater = std::make_shared<PLRepeatEffector>();
            repeater->copiesStream()->setDefaultValue(number(4));
            repeater->positionStream()->setDefaultValue(point(40, 0, true));
            repeated->addEffector(repeater, -1);
            repeated->addBrush(std::make_shared<PLSolidFillBrush>(0.3f, 1, 0.3f), -1);
            group->addGroup(repeated, -1);

            // The keys start at the values the shapes were built with: size 120 x 80 and radius 60
            // here, and the group's own x and y in the other branch. The ellipse and the nested
            // polygon are left unkeyed in both.
            if (geometry) {
                animate(rect->sizeStream(), point(120, 80, false), point(200, 140, false));
                animate(std::dynamic_pointer_cast<KeyframeStream>(
                            star->streamGroup()->stream("ADBE Vector Star Outer Radius")),
                        number(60), number(100));
                animate(trim->endStream(), number(0), number(100));
            } else {
                // Only the outer group's transform is keyed, so the two nested groups turn and
                // shift along with it.
                animate(transformStream(*group, "ADBE Vector Rotation"), number(0), number(360));
                animate(transformStream(*group, "ADBE Vector Position"), point(x, y, true),
                        point(x + 40, y + 20, true));
            }
            groups.push_back(group);
            root.addGroup(group, -1);
        }
        // Called once, after the whole tree and its keyframes are in place and before anything is
        // drawn.
        manager->commit();
    }
    // The order matters: the manager was given a raw pointer to the config and works in the
    // context, so it goes before both, and the context is released last. Members would otherwise
    // be destroyed only after this body, when the context is already gone.
    ~Scene() {
        groups.clear();
        manager.reset();
        config.reset();
        if (context != nullptr) GLContextDoneUse(context);
    }

    // Mesh rebuilds so far over every shape of the groups.
    uint64_t meshes() const {
        uint64_t total = 0;
        // An explicit stack replaces recursion over the nested groups. Its raw pointers stay valid
        // because the groups vector holds the outer groups, which hold their children.
        std::vector<const PLGroup*> pending;
        for (const auto& g : groups) pending.push_back(g.get());
        while (!pending.empty()) {
            const PLGroup* g = pending.back();
            pending.pop_back();
            for (const auto& entry : g->shapes()) total += entry.second->mesher().constructCount();
            // The items include shapes and other entries as well as groups; a key that names no
            // group gives null and is passed over.
            for (const std::string& key : g->items()) {
                if (auto child = g->group(key)) pending.push_back(child.get());
            }
        }
        return total;
    }

    void* context = nullptr;
    std::unique_ptr<Config> config;
    std::unique_ptr<RenderManager> manager;
    // Comes from the manager and is not deleted here; do not use it once the manager is reset.
    RenderShapeLayer* layer = nullptr;
    std::vector<std::shared_ptr<PLGroup>> groups;
};

void BM_ShapeLayerFrames(benchmark::State& state) {
    // The scene is built outside the timed loop, so its setup is not measured.
    Scene scene(state.range(0) == 0);
    if (!scene.manager) {
        state.SkipWithError("no OpenGL ES context");
        return;
    }
    int64_t frame = 0;
    // One frame to build every mesh once.
    scene.manager->draw(nullptr, TimeUnit(frame++, kFps));
    // The counts are cumulative, so this baseline takes the first builds out of the result.
    const uint64_t before = scene.meshes();
    for (auto _ : state) {
        // The loop starts at frame 1, since the draw above took frame 0, and goes back to 0 after
        // frame 299, staying within the composition's 300 frames.
        scene.manager->draw(nullptr, TimeUnit(frame++ % 300, kFps));
        // Waits until the GL commands have completed; without it an iteration could time little
        // more than their submission.
        Driver::GL()->glFinish();
    }
    state.SetItemsProcessed(state.iterations());
    // kIsRate divides the iteration count by the elapsed time, which UseRealTime makes wall time.
    state.counters["fps"] =
        benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
    // An average per frame: 2400 rebuilds over 100 iterations would show as 24. The floor of 1
    // keeps the divisor from being zero.
    state.counters["meshes"] = static_cast<double>(scene.meshes() - before) /
                               static_cast<double>(std::max<int64_t>(1, state.iterations()));
}
BENCHMARK(BM_ShapeLayerFrames)->Arg(0)->Arg(1)->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace
