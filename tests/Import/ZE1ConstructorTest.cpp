// ZE1 construction without a GPU: layer classes from the type bits, timing, static and per-frame
// transforms, time remapping, effects through the registry and its generic loaders, layer
// styles, and the template constructor's compositions, duplicates, callback and the collapse
// rule of templates older than 1.4. The effects and styles are the stand-ins of
// ZE1TestDoubles.h.
#include <gtest/gtest.h>
#include <rapidjson/document.h>

#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "Render/Common/JsonAllocator.h"
#include "Render/Effects/Blur/GaussianBlurEffect.h"
#include "Render/Effects/Color/LookUpImageEffect.h"
#include "Render/Effects/Generate/SuperPattern.h"
#include "Render/Foundation/Properties/KeyframeStream.h"
#include "Render/Foundation/Properties/NamedGroupStream.h"
#include "Render/Foundation/Properties/PropertyValue.h"
#include "Render/Import/Model/Config.h"
#include "Render/Import/Model/TemplateType.h"
#include "Render/Import/RenderContext.h"
#include "Render/Import/TemplateOpener.h"
#include "Render/Import/ZE1/ZE1_EffectConstructor.h"
#include "Render/Import/ZE1/ZE1_LayerConstructor.h"
#include "Render/Import/ZE1/ZE1_TemplateConstructor.h"
#include "Render/Sources/AVSource.h"
#include "Render/Tree/Compositions/RenderComp.h"
#include "Render/Tree/Compositions/RenderManager.h"
#include "Render/Tree/Dynamic/DynamicComp.h"
#include "Render/Tree/Dynamic/DynamicEntranceComp.h"
#include "Render/Tree/Dynamic/DynamicExitComp.h"
#include "Render/Tree/Dynamic/DynamicSegmentComp.h"
#include "Render/Tree/Dynamic/DynamicSourceComp.h"
#include "Render/Tree/Layers/RenderAVLayer.h"
#include "Render/Tree/Layers/RenderAdjustmentLayer.h"
#include "Render/Tree/Layers/RenderCameraLayer.h"
#include "Render/Tree/Layers/RenderLayerStyle.h"
#include "Render/Tree/Layers/RenderLayerStyleManager.h"
#include "Render/Tree/Layers/RenderNullLayer.h"
#include "Render/Tree/Layers/TransformManager.h"
#include "Render/Tree/Masks/MaskGroup.h"
#include "Render/Tree/Masks/MaskPath.h"
#include "Render/Tree/RenderEffect.h"
#include "Render/Tree/RenderEffectManager.h"
#include "ZE1TestDoubles.h"
#include "support/PngPicture.h"
#include "support/TemplateFolder.h"

using namespace Tolvane::Core;
using TolvaneTest::ParameterTestEffect;
using TolvaneTest::ParameterTestStyle;
using TolvaneTest::TemplateFolder;

namespace {

// A 25 fps template of 50 frames: a replaceable image, an image that is not replaceable, a
// composition, a solid and a text asset; "main" (100 x 50) and "inner" (10 x 10).
std::string description(const std::string& version, const std::string& mainLayers,
                        const std::string& innerLayers = "") {
    // Both layer arguments are pasted as raw JSON between the brackets of a "layers" array. Pass
    // comma-separated objects without brackets of their own; an empty string leaves the array
    // empty. Only "img" carries a "ui" object, and that is what sets it apart from "fixed" as
    // replaceable.
    return R"({"config_v": 2, "type": 1, "version": ")" + version +
           R"(", "main": "main", "fps": 25, "duration": 50,
        "comps": [
          {"name": "inner", "fps": 25, "duration": 50, "size": [10, 10], "layers": [)" +
           innerLayers + R"(]},
          {"name": "main", "fps": 25, "duration": 50, "size": [100, 50], "layers": [)" +
           mainLayers + R"(]}],
        "assets": [
          {"key": "img", "type": 1, "name": "x.png", "size": [4, 4], "ui_key": "u", "ui": {"type": 1}},
          {"key": "fixed", "type": 1, "name": "y.png", "size": [4, 4]},
          {"key": "pre", "type": 3, "name": "inner", "size": [10, 10]},
          {"key": "red", "type": 4, "name": "#FFFF0000", "size": [4, 4]},
          {"key": "words", "type": 6, "name": "t", "size": [4, 4]}]})";
}

// A template folder read into a Config, and a render manager on it.
class ZE1Tree {
public:
    // Writes the description and the extra files before opening the folder. File names are
    // relative to the template folder, so a data file needs its "datas/" prefix here, although
    // layers and effects name it without. The check on the reader is an EXPECT because a fatal
    // gtest assertion returns from its function and can't be used in a constructor.
    explicit ZE1Tree(const std::string& text,
                     const std::vector<std::pair<std::string, std::string>>& files = {}) {
        mFolder.write("config.json", text);
        for (const auto& file : files) mFolder.write(file.first, file.second);
        OpenedTemplate opened = TemplateOpener::Open(mFolder.folder(), ReaderOptions());
        EXPECT_TRUE(opened.reader);
        // The reader's ownership passes to the config here; opened.reader must not be used
        // afterwards.
        config = std::make_unique<Config>(mFolder.folder(), opened.type, std::move(opened.reader));
        manager = std::make_unique<RenderManager>(config.get(), false, 0u, -1);
    }
    const TemplateFolder& folder() const { return mFolder; }

    // A layer built from its JSON on the main composition (owned by the caller), or null.
    std::unique_ptr<RenderLayer> layer(const std::string& json) {
        JsonDocument doc;
        doc.Parse(json.c_str());
        // Reports a typing mistake in the test's own JSON with its text, so that it is not
        // mistaken for the constructor refusing a layer, which also shows up as null.
        EXPECT_FALSE(doc.HasParseError()) << json;
        return std::unique_ptr<RenderLayer>(
            ZE1_LayerConstructor::ConstructLayer(manager.get(), config.get(), doc));
    }

    // The manager is built on a plain pointer to this config. Members are destroyed in reverse
    // order of declaration, so the manager goes before the config; keep the two in this order.
    // Layers returned by layer() are built on the manager, so tests declare the tree before them.
    std::unique_ptr<Config> config;
    std::unique_ptr<RenderManager> manager;

private:
    TemplateFolder mFolder;
};

// Collects the key times in milliseconds in the stream's own order. Comparing the result with a
// literal vector checks the number of keys, their times and their order in one step.
std::vector<int64_t> keyTimes(const std::shared_ptr<KeyframeStream>& stream) {
    std::vector<int64_t> times;
    for (const auto& key : stream->keyframes()) times.push_back(key.first);
    return times;
}

// Compares exactly, without a tolerance. That works because the literal colours in these tests use
// 0, 0.5 and 1, which a float holds exactly.
bool sameColor(const ColorT<float>& a, const ColorT<float>& b) {
    return a.r == b.r && a.g == b.g && a.b == b.b && a.a == b.a;
}

// Reads the bytes unchanged in binary mode. A file that can't be opened gives an empty string, not
// an error.
std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Evaluates the stream at a time and gives -1.0 when there is no value, a number none of the
// callers expects.
double numberAt(const std::shared_ptr<KeyframeStream>& stream, int64_t ms) {
    auto value = stream->progress(ms);
    return value ? value->number() : -1.0;
}

}  // namespace

// The type is a bit mask, so the table mixes single bits with sums. 513 is 512 + 1 and shows that
// the adjustment bit decides over the media bit. 131073 is 131072 + 1, a media layer with
// collapse, and 131081 adds the text bit 8 to it.
TEST(ZE1LayerConstructor, LayerClassFromTheTypeBits) {
    ZE1Tree tree(description("1.5.0", ""));
    enum Class { None, Null, Camera, Adjustment, AV };
    struct Case {
        const char* json;
        Class expected;
        bool collapse;
    };
    const Case cases[] = {
        {R"({"type": 1024})", Null, false},
        {R"({"type": 4})", Camera, false},
        {R"({"type": 512})", Adjustment, false},
        {R"({"type": 1, "source": "img"})", AV, false},
        {R"({"type": 1, "source": "pre"})", AV, false},
        {R"({"type": 513, "source": "img"})", Adjustment, false},
        {R"({"type": 16})", None, false},
        {R"({"type": "1"})", None, false},
        {R"({"source": "img"})", None, false},
        // The text bit on a layer that shows no text: dropped together with the collapse bit.
        {R"({"type": 131081, "source": "img"})", AV, false},
        // Collapse on a replaceable image is dropped; on a composition, a plain image, or a
        // source that names no asset it stays.
        {R"({"type": 131073, "source": "img"})", AV, false},
        {R"({"type": 131073, "source": "pre"})", AV, true},
        {R"({"type": 131073, "source": "fixed"})", AV, true},
        {R"({"type": 131073, "source": "nowhere"})", AV, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.json);
        std::unique_ptr<RenderLayer> layer = tree.layer(c.json);
        // A null layer is the expected result here, so the loop moves on before anything
        // dereferences it.
        if (c.expected == None) {
            EXPECT_EQ(layer, nullptr);
            continue;
        }
        ASSERT_NE(layer, nullptr);
        switch (c.expected) {
            case Null:
                EXPECT_NE(dynamic_cast<RenderNullLayer*>(layer.get()), nullptr);
                EXPECT_NE(layer->layerFlags() & RenderLayer::kFlagNull, 0);
                break;
            case Camera:
                EXPECT_NE(dynamic_cast<RenderCameraLayer*>(layer.get()), nullptr);
                break;
            case Adjustment:
                EXPECT_NE(dynamic_cast<RenderAdjustmentLayer*>(layer.get()), nullptr);
                EXPECT_TRUE(layer->isAdjustmentLayer());
                break;
            default:
                // The cast to RenderAVLayer alone would not settle the class, because adjustment
                // layers are used through that type as well. The failed cast to
                // RenderAdjustmentLayer is what tells the two apart.
                EXPECT_NE(dynamic_cast<RenderAVLayer*>(layer.get()), nullptr);
                EXPECT_EQ(dynamic_cast<RenderAdjustmentLayer*>(layer.get()), nullptr);
                EXPECT_FALSE(layer->isAdjustmentLayer());
        }
        // Checked for each layer that was built, so the rows without the collapse bit also prove
        // that it is not set by accident.
        EXPECT_EQ(layer->isCollapse(), c.collapse);
    }
}

// Type 513 matches both the adjustment and the media bit. If the record went through two build
// paths, its effect would be added twice, so an effect count of one is the evidence for a single
// pass. The source id must survive as well.
TEST(ZE1LayerConstructor, AnAdjustmentLayerWithASourceIsBuiltOnce) {
    ZE1Tree tree(description("1.5.0", ""));
    std::unique_ptr<RenderLayer> layer = tree.layer(
        R"({"type": 513, "source": "img", "effects": [{"name": "TL_Test_Parameters"}]})");
    ASSERT_NE(layer, nullptr);
    EXPECT_EQ(layer->effects().size(), 1u);
    EXPECT_EQ(static_cast<RenderAVLayer*>(layer.get())->sourceID(), "img");
}

TEST(ZE1LayerConstructor, IdentityLinksStretchAndLocalMatrix) {
    ZE1Tree tree(description("1.5.0", ""));
    // The range puts the start at frame 10, which is 0.4 s, and the in-point at the same frame.
    // Together with stretch 2 it feeds the time conversion checked below.
    std::unique_ptr<RenderLayer> layer = tree.layer(R"({"type": 1, "source": "red",
        "uuid": "a", "ui_key": "k", "parent": "p", "resample": 2, "enabled": false,
        "stretch": 2, "range": [10, 10, 20],
        "local": [2, 0, 0, 0, 0, 3, 0, 0, 0, 0, 1, 0, 5, 6, 0, 1]})");
    ASSERT_NE(layer, nullptr);
    EXPECT_EQ(layer->layerID(), "a");
    EXPECT_EQ(layer->uiKey(), "k");
    EXPECT_EQ(layer->linkedLayerID(), "p");
    EXPECT_EQ(layer->resampleMode(), 2);
    EXPECT_FALSE(layer->enabled());
    EXPECT_DOUBLE_EQ(layer->stretch(), 2.0);
    // Parent time 0.6 s is 0.2 s after the start, 0.1 s of layer time at stretch 2.
    EXPECT_NEAR(layer->parentTimeToLocalTime(TimeUnit(15, 25.0)).seconds(), 0.1, 1e-9);
    // The elements keep their places from the JSON array: 2 and 3 sit at indices 0 and 5 on the
    // diagonal, and the offsets 5 and 6 at indices 12 and 13.
    const float* m = layer->getLayerLocalAETransform().data();
    EXPECT_EQ(m[0], 2.0f);
    EXPECT_EQ(m[5], 3.0f);
    EXPECT_EQ(m[12], 5.0f);
    EXPECT_EQ(m[13], 6.0f);

    // A stretch of 0 and a matrix that is not 16 numbers are ignored.
    layer = tree.layer(R"({"type": 1, "stretch": 0, "local": [2, 0, 0, 0, 0, 3]})");
    // The layer is still built, and each bad value falls back by itself: stretch to 1 and the
    // matrix to a first element of 1. A stretch of 0 could not be used, as the conversion above
    // divides by it. A missing "enabled" means enabled.
    ASSERT_NE(layer, nullptr);
    EXPECT_DOUBLE_EQ(layer->stretch(), 1.0);
    EXPECT_EQ(layer->getLayerLocalAETransform().data()[0], 1.0f);
    EXPECT_TRUE(layer->enabled());
}

// The frame numbers are divided by the composition's 25 fps. Two numbers are start and duration,
// with the in-point equal to the start: [10, 50] gives 0.4, 0.4 and 2.0 s. With three or more, the
// second is the in-point and the third the duration: [10, 20, 50] gives 0.4, 0.8 and 2.0 s.
TEST(ZE1LayerConstructor, RangeGivesStartInPointAndDuration) {
    ZE1Tree tree(description("1.5.0", ""));
    // Works as a marker compared with ==, so no row may expect a real time of exactly -1.0 s. The
    // negative start in the table, -0.2, does not collide with it.
    const double none = -1.0;  // the timing a layer without "range" has
    struct Case {
        const char* range;
        double start, in, duration;
    };
    // If the fourth number were used as the rate, the row with 30 would start at 10 / 30, about
    // 0.333 s, instead of 0.4 s.
    const Case cases[] = {
        {"[10, 50]", 0.4, 0.4, 2.0},
        {"[10, 20, 50]", 0.4, 0.8, 2.0},
        {"[10, 20, 50, 30]", 0.4, 0.8, 2.0},  // the composition's rate wins over the fourth
        {"[-5, 0, 25]", -0.2, 0.0, 1.0},
        // Too short, or not numbers: the timing stays as it was.
        {"[5]", none, none, none},
        {"[]", none, none, none},
        {"[\"a\", 2]", none, none, none},
        {"{\"a\": 1}", none, none, none},
    };
    // Supplies the timing of a layer without a range, so the rows marked none need no knowledge of
    // the default values.
    std::unique_ptr<RenderLayer> plain = tree.layer(R"({"type": 1, "source": "red"})");
    ASSERT_NE(plain, nullptr);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.range);
        std::unique_ptr<RenderLayer> layer =
            tree.layer(std::string(R"({"type": 1, "source": "red", "range": )") + c.range + "}");
        ASSERT_NE(layer, nullptr);
        const double start = c.start == none ? plain->layerStartTime().seconds() : c.start;
        const double in = c.in == none ? plain->layerInPoint().seconds() : c.in;
        const double duration = c.duration == none ? plain->layerDuration().seconds() : c.duration;
        EXPECT_NEAR(layer->layerStartTime().seconds(), start, 1e-9);
        EXPECT_NEAR(layer->layerInPoint().seconds(), in, 1e-9);
        EXPECT_NEAR(layer->layerDuration().seconds(), duration, 1e-9);
    }
}

TEST(ZE1LayerConstructor, StaticTransform) {
    ZE1Tree tree(description("1.5.0", ""));
    struct Case {
        const char* layer;
        Vec3T<float> anchor, position, scale, rotation;
        float alpha;
    };
    const Vec3T<float> zero;
    const Vec3T<float> one(1.0f, 1.0f, 1.0f);
    // Missing components are filled in by kind: a two-number scale gets z = 1, a two-number
    // position z = 0. A single rotation number turns about z, three numbers give x, y and z, and
    // two numbers are ignored. The anchor rows subtract the offset, 110 - 10 = 100 and 220 - 20 =
    // 200, except for type 9, which is 8 + 1 and has the text bit.
    const Case cases[] = {
        {R"({"type": 1, "transform": {"s": [0.5, 0.5]}})",
         zero,
         zero,
         {0.5f, 0.5f, 1.0f},
         zero,
         1.0f},
        {R"({"type": 1, "transform": {"t": 0.25}})", zero, zero, one, zero, 0.25f},
        {R"({"type": 1, "transform": {"r": 45}})", zero, zero, one, {0.0f, 0.0f, 45.0f}, 1.0f},
        {R"({"type": 1, "transform": {"r": [1, 2, 3]}})",
         zero,
         zero,
         one,
         {1.0f, 2.0f, 3.0f},
         1.0f},
        {R"({"type": 1, "transform": {"r": [1, 2]}})", zero, zero, one, zero, 1.0f},
        {R"({"type": 1, "transform": {"p": [7, 8], "s": [2, 3, 4]}})",
         zero,
         {7.0f, 8.0f, 0.0f},
         {2.0f, 3.0f, 4.0f},
         zero,
         1.0f},
        // Too short or not numbers: ignored.
        {R"({"type": 1, "transform": {"p": [7], "a": ["x", 1], "t": "half"}})", zero, zero, one,
         zero, 1.0f},
        // The anchor offset is taken off the anchor of layers that are not text.
        {R"({"type": 1, "anchor_offset": [10, 20], "transform": {"a": [110, 220, 0]}})",
         {100.0f, 200.0f, 0.0f},
         zero,
         one,
         zero,
         1.0f},
        {R"({"type": 9, "source": "img", "anchor_offset": [10, 20],
             "transform": {"a": [110, 220, 0]}})",
         {110.0f, 220.0f, 0.0f},
         zero,
         one,
         zero,
         1.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.layer);
        std::unique_ptr<RenderLayer> layer = tree.layer(c.layer);
        ASSERT_NE(layer, nullptr);
        EXPECT_TRUE(layer->transformManager()->useOldTransform());
        EXPECT_EQ(layer->anchor(), c.anchor);
        EXPECT_EQ(layer->position(), c.position);
        EXPECT_EQ(layer->scale(), c.scale);
        const TransformManager& transform = *layer->transformManager();
        // Rotation is kept as three separate number streams, so each axis is read from its own
        // default.
        EXPECT_DOUBLE_EQ(transform.xRotationStream()->defaultValue()->number(), c.rotation.x);
        EXPECT_DOUBLE_EQ(transform.yRotationStream()->defaultValue()->number(), c.rotation.y);
        EXPECT_DOUBLE_EQ(transform.zRotationStream()->defaultValue()->number(), c.rotation.z);
        EXPECT_FLOAT_EQ(layer->alpha(), c.alpha);
    }
}

TEST(ZE1LayerConstructor, PerFrameTransformCountsFramesOfTheParentComposition) {
    // The elements differ on purpose. The first gives its rotation as a number and the second as
    // an array, and the third has only a position and an opacity. The last two are a string and a
    // position that is too short.
    const std::string frames = R"([
        {"p": [0, 0, 0], "a": [12, 22, 0], "s": [1, 1], "t": 1, "r": 0},
        {"p": [10, 0, 0], "a": [12, 22, 0], "s": [0.5, 2], "t": 0.5, "r": [0, 0, 90]},
        {"p": [20, 0, 0], "t": 0},
        "not an object", {"p": [1]}])";
    // The same valid frames are also written outside the data folder. A name that climbed out of
    // the folder would therefore find usable keys, so an empty stream shows that the name itself
    // was refused, not that the file was missing.
    ZE1Tree tree(description("1.5.0", ""), {{"datas/move.json", frames}, {"outside.json", frames}});
    // From the start of the composition: frames 0, 1 and 2 at 0, 40 and 80 ms; the fourth and
    // fifth elements give nothing (the fifth's frame is 160 ms).
    std::unique_ptr<RenderLayer> layer = tree.layer(
        R"({"type": 1, "anchor_offset": [2, 2], "range": [0, 0, 50], "transform": "move.json"})");
    ASSERT_NE(layer, nullptr);
    const TransformManager& transform = *layer->transformManager();
    // The index in the array is the frame number, and a frame lasts 1000 / 25 = 40 ms.
    EXPECT_EQ(keyTimes(transform.positionStream()), (std::vector<int64_t>{0, 40, 80}));
    EXPECT_EQ(transform.positionStream()->progress(40)->vec3(), Vec3T<float>(10.0f, 0.0f, 0.0f));
    // 20 ms is half way between the keys x = 0 and x = 10, and linear interpolation gives 5.
    EXPECT_EQ(transform.positionStream()->progress(20)->vec3(), Vec3T<float>(5.0f, 0.0f, 0.0f));
    // The anchor offset is taken off each key: 12 - 2 = 10 and 22 - 2 = 20.
    EXPECT_EQ(transform.anchorStream()->progress(0)->vec3(), Vec3T<float>(10.0f, 20.0f, 0.0f));
    // Scale keys are stored as percent: 0.5 becomes 50, 2 becomes 200, and the missing z counts as
    // 1, so 100. Opacity follows the same rule below, 0.5 becoming 50.
    EXPECT_EQ(transform.scaleStream()->progress(40)->vec3(), Vec3T<float>(50.0f, 200.0f, 100.0f));
    EXPECT_EQ(keyTimes(transform.opacityStream()), (std::vector<int64_t>{0, 40, 80}));
    EXPECT_DOUBLE_EQ(numberAt(transform.opacityStream(), 40), 50.0);
    EXPECT_DOUBLE_EQ(numberAt(transform.zRotationStream(), 40), 90.0);
    // Only the array form of "r" reaches the x axis. Frame 0 gives a plain number, which is the z
    // rotation, and frame 2 gives no rotation, so one key at 40 ms remains.
    EXPECT_EQ(keyTimes(transform.xRotationStream()), (std::vector<int64_t>{40}));

    // A layer that starts at frame 5 (0.2 s) sees the same frames earlier in its own time.
    layer = tree.layer(R"({"type": 1, "range": [5, 5, 45], "transform": "move.json"})");
    ASSERT_NE(layer, nullptr);
    // Key times are in the layer's own time: the frame's time minus the start. With a start of 5 *
    // 40 = 200 ms, frames 0, 1 and 2 land at -200, -160 and -120.
    EXPECT_EQ(keyTimes(layer->transformManager()->positionStream()),
              (std::vector<int64_t>{-200, -160, -120}));

    // A name that leaves the data folder, a missing file, a number: no keys, no change.
    for (const char* value : {"\"../outside.json\"", "\"/etc/passwd\"", "\"missing.json\"", "3"}) {
        SCOPED_TRACE(value);
        layer = tree.layer(std::string(R"({"type": 1, "transform": )") + value + "}");
        ASSERT_NE(layer, nullptr);
        // Checks the keys and the resulting position separately, so a value stored as a default
        // would be noticed too.
        EXPECT_EQ(layer->transformManager()->positionStream()->keyframeSize(), 0);
        EXPECT_EQ(layer->position(), Vec3T<float>());
    }
}

TEST(ZE1LayerConstructor, PackedDataFilesReadLikePlainOnes) {
    const std::string frames = R"([{"p": [1, 2, 0]}, {"p": [3, 4, 0]}])";
    ZE1Tree tree(description("1.5.0", ""),
                 {{"datas/plain.json", frames}, {"datas/packed.json", frames}});
    // The file is packed after the template was opened but before the layer that names it is
    // built. The check is fatal because an unpacked file would make both passes of the loop read
    // plain JSON and prove nothing.
    ASSERT_TRUE(tree.folder().pack("datas/packed.json", false));
    for (const char* name : {"plain.json", "packed.json"}) {
        SCOPED_TRACE(name);
        std::unique_ptr<RenderLayer> layer =
            tree.layer(std::string(R"({"type": 1, "transform": ")") + name + "\"}");
        ASSERT_NE(layer, nullptr);
        const auto& position = layer->transformManager()->positionStream();
        // Neither layer has a range, so the frames count from 0: element 0 at 0 ms and element 1
        // at 40 ms, the same for both files.
        EXPECT_EQ(keyTimes(position), (std::vector<int64_t>{0, 40}));
        EXPECT_EQ(position->progress(40)->vec3(), Vec3T<float>(3.0f, 4.0f, 0.0f));
    }
}

// A remap is either a number or the name of an index file, and a camera's "focal" names a plain
// array of frames. For remapping, the keys and the layer flag are checked apart, because one can
// be present without the other.
TEST(ZE1LayerConstructor, TimeRemappingAndCameraZoom) {
    ZE1Tree tree(description("1.5.0", ""),
                 {{"datas/remap.json", R"({"index": 5, "value": [0, 0.04, "x"]})"},
                  {"datas/empty.json", R"({"value": []})"},
                  {"datas/novalue.json", R"({"index": 5})"},
                  {"datas/zoom.json", R"([100, 200])"}});
    struct Case {
        const char* remap;
        std::vector<int64_t> keys;
        bool flag;
    };
    // The flag follows the presence of a "value" member, not the number of keys: an empty array
    // sets it with no keys, while a file without "value" leaves it unset. An inline array is
    // neither a number nor a name and changes nothing.
    const Case cases[] = {
        {"1.5", {0}, true},
        {"\"remap.json\"", {200, 240}, true},  // frames 5 and 6; the string adds nothing
        {"\"empty.json\"", {}, true},
        {"\"novalue.json\"", {}, false},
        {"\"missing.json\"", {}, false},
        {"[1]", {}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.remap);
        std::unique_ptr<RenderLayer> layer =
            tree.layer(std::string(R"({"type": 1, "remap": )") + c.remap + "}");
        ASSERT_NE(layer, nullptr);
        EXPECT_EQ(keyTimes(layer->timeRemapStream()), c.keys);
        EXPECT_EQ((layer->layerFlags() & RenderLayer::kFlagTimeRemap) != 0, c.flag);
    }
    // A plain number becomes a key at time 0, not a default, which is why the table expects {0}
    // for it.
    std::unique_ptr<RenderLayer> layer = tree.layer(R"({"type": 1, "remap": 1.5})");
    EXPECT_DOUBLE_EQ(numberAt(layer->timeRemapStream(), 0), 1.5);

    layer = tree.layer(R"({"type": 4, "focal": "zoom.json"})");
    auto* camera = dynamic_cast<RenderCameraLayer*>(layer.get());
    ASSERT_NE(camera, nullptr);
    // A plain array has no "index", so its elements start at frame 0 and 200 is reached at 40 ms.
    EXPECT_EQ(keyTimes(camera->zoomStream()), (std::vector<int64_t>{0, 40}));
    EXPECT_DOUBLE_EQ(numberAt(camera->zoomStream(), 40), 200.0);
}

TEST(ZE1EffectConstructor, EffectsThroughTheRegistryAndTheGenericLoaders) {
    // Starting at frame 10 with three values, this record should fill frames 10, 11 and 12. It
    // belongs to the second pattern effect, whose "data" is a file name instead of an array.
    ZE1Tree tree(description("1.5.0", ""),
                 {{"datas/params.json",
                   R"([{"param_index": 1, "type": 5, "frames": 3, "start_frame": 10,
                        "value": [0, 50, 100]}])"}});
    // The records cover two ways to address a stream: by display name, as in the test effect, and
    // by "param_index", as in the pattern. "frames": 1 sets a default and larger counts make keys
    // from "start_frame" on.
    std::unique_ptr<RenderLayer> layer = tree.layer(R"({"type": 1, "source": "red", "effects": [
        {"name": "ADBE Gaussian Blur 2"},
        {"name": "TL_Test_Parameters", "define_version": 3, "original_size": [1920.7, 1080],
         "data": [{"name": "Gamma Value", "type": 5, "frames": 1, "value": 2.2},
                  {"name": "Tint", "type": 6, "frames": 2, "start_frame": 1,
                   "value": [[1, 0, 0, 1], [0, 1], [0, 0, 1, 1]]},
                  {"name": "Centre", "type": 5, "frames": 1, "value": 3},
                  {"name": "Nothing", "type": 5, "frames": 1, "value": 3},
                  {"name": "", "frames": 1, "value": 3}]},
        {"name": "ZE_Super_Pattern", "define_version": 2, "original_size": [1920],
         "data": [{"param_index": 12, "type": 5, "frames": 1, "value": 7.9},
                  {"param_index": 5, "type": 9, "frames": 1, "value": "content"},
                  {"param_index": 4, "type": 6, "frames": 1, "value": [0, 0.5, 1, 1]},
                  {"param_index": 2, "type": 6, "frames": 0, "value": [1, 1, 1, 1]}]},
        {"name": "ZE_Super_Pattern", "data": "params.json"},
        {"name": "ZE_No_Such_Effect"},
        {"name": 5},
        {"no": "name"}]})");
    ASSERT_NE(layer, nullptr);
    // Unknown and nameless records give no effect; the others keep their order.
    ASSERT_EQ(layer->effects().size(), 4u);
    // The cast is unchecked, so this may be used only with index 1, the one effect of the test
    // class in this layer.
    auto effect = [&](size_t i) { return static_cast<ParameterTestEffect*>(layer->effects()[i]); };
    // Looks a stream up by the suffix that the parameter index turns into, for example 12 into
    // "-0012", and checks the effect's class on the way.
    auto pattern = [&](size_t i, const char* suffix) {
        EXPECT_NE(dynamic_cast<SuperPattern*>(layer->effects()[i]), nullptr);
        return layer->effects()[i]->streamGroup()->getKeyframeStreamByMatchName(
            std::string(SuperPattern::kMatchName) + suffix);
    };

    // Without data: the blur with its constructor's defaults.
    auto* blur = dynamic_cast<GaussianBlurEffect*>(layer->effects()[0]);
    ASSERT_NE(blur, nullptr);
    // A record without data must add no keys, so nothing in the effect varies over time.
    EXPECT_FALSE(blur->hasAnimation());
    EXPECT_FLOAT_EQ(blur->defineVersion(), 2.0f);

    // By display name, with the define version; a colour too short for its type is skipped.
    EXPECT_FLOAT_EQ(effect(1)->defineVersion(), 3.0f);
    // The size is cut to whole numbers, not rounded: 1920.7 becomes 1920.
    EXPECT_EQ(effect(1)->originalDataRatio(), Vec2i(1920, 1080));
    // A record with one frame is stored as the default and needs no key.
    EXPECT_DOUBLE_EQ(effect(1)->stream("-0001")->defaultValue()->number(), 2.2);
    // The values start at frame 1, so the three elements belong to frames 1, 2 and 3, or 40, 80
    // and 120 ms. The two-number colour in the middle gives no key but still uses up its frame.
    // The last one is kept although the record says 2 frames.
    EXPECT_EQ(keyTimes(effect(1)->stream("-0002")), (std::vector<int64_t>{40, 120}));
    EXPECT_EQ(effect(1)->stream("-0003")->keyframeSize(), 0);  // wrong type for the stream
    EXPECT_NE(effect(1)->stream("-0003")->defaultValue()->type(), PropertyValue::kNumber);

    // By parameter index ("-0012", "-0005", "-0004"); the define version is not stored for this
    // name and a one-number size is ignored.
    EXPECT_FLOAT_EQ(layer->effects()[2]->defineVersion(), 2.0f);
    EXPECT_EQ(layer->effects()[2]->originalDataRatio(), Vec2i());
    // Numbers keep their fraction here; 7.9 is not cut to 7 even though the original size above is
    // cut.
    EXPECT_DOUBLE_EQ(pattern(2, "-0012")->defaultValue()->number(), 7.9);
    const std::string* contentId = pattern(2, "-0005")->defaultValue()->string();
    ASSERT_NE(contentId, nullptr);
    EXPECT_EQ(*contentId, "content");
    const ColorT<float> colour = pattern(2, "-0004")->defaultValue()->color();
    EXPECT_FLOAT_EQ(colour.g, 0.5f);
    EXPECT_FLOAT_EQ(colour.b, 1.0f);
    // Its record asks for 0 frames, so the value beside it is not turned into a key.
    EXPECT_EQ(pattern(2, "-0002")->keyframeSize(), 0);

    // Records from a data file: frames 10, 11 and 12.
    EXPECT_EQ(keyTimes(pattern(3, "-0001")), (std::vector<int64_t>{400, 440, 480}));
    EXPECT_DOUBLE_EQ(numberAt(pattern(3, "-0001"), 440), 50.0);
}

// Every Gaussian blur name fills Blur Scale from its record's "data": a flat array or a number
// gives the default, a string names a per-frame file (frames 0, 1, 2 at 25 fps, a frame given
// as an array or as a number). An empty array and a record with a define version (whose data
// are parameter records) leave the constructor's default.
TEST(ZE1EffectConstructor, GaussianBlurTakesItsScaleFromData) {
    // Mixes bare numbers with arrays, since a frame may be either. The extra 99 must be ignored,
    // as the effect reads one number per frame.
    ZE1Tree tree(description("1.5.0", ""), {{"datas/blur.json", R"([[2], 4, [6, 99]])"}});
    std::unique_ptr<RenderLayer> layer = tree.layer(R"({"type": 1, "source": "red", "effects": [
        {"name": "ZE_Gaussian_Blur"},
        {"name": "ZE_Gaussian_Blur", "data": [12, 5]},
        {"name": "ADBE Fast Blur", "data": 7},
        {"name": "ADBE Gaussian Blur 2", "data": "blur.json"},
        {"name": "ADBE Box Blur2", "data": []},
        {"name": "ADBE Gaussian Blur", "data": [3], "define_version": 2}]})");
    ASSERT_NE(layer, nullptr);
    ASSERT_EQ(layer->effects().size(), 6u);
    // Whichever blur name the record uses, the stream is found under the ZE_Gaussian_Blur key. The
    // different names therefore lead to the same set of streams.
    auto scale = [&](size_t i) {
        return layer->effects()[i]->streamGroup()->getKeyframeStreamByMatchName(
            "ZE_Gaussian_Blur-0001");
    };
    // Checks the six lookups first and fatally, because the lines below dereference the results
    // without testing them.
    for (size_t i = 0; i < 6; ++i) ASSERT_NE(scale(i), nullptr) << i;
    // The record without data shows the constructor's own value. The later cases compare with it,
    // so the test does not depend on what that number is.
    const double untouched = scale(0)->defaultValue()->number();
    // Makes sure that finding 12 in the next check can only come from the data.
    EXPECT_NE(untouched, 12.0);
    EXPECT_DOUBLE_EQ(scale(1)->defaultValue()->number(), 12.0);
    // A flat array sets the default and adds no key; its second number, 5, has no stream to go to.
    EXPECT_EQ(scale(1)->keyframeSize(), 0);
    EXPECT_DOUBLE_EQ(scale(2)->defaultValue()->number(), 7.0);
    EXPECT_EQ(keyTimes(scale(3)), (std::vector<int64_t>{0, 40, 80}));
    EXPECT_DOUBLE_EQ(numberAt(scale(3), 0), 2.0);
    EXPECT_DOUBLE_EQ(numberAt(scale(3), 40), 4.0);
    // The third frame is [6, 99], and its first number is the one taken.
    EXPECT_DOUBLE_EQ(numberAt(scale(3), 80), 6.0);
    EXPECT_DOUBLE_EQ(scale(4)->defaultValue()->number(), untouched);
    EXPECT_EQ(scale(4)->keyframeSize(), 0);
    // The data hold a plain 3, which would show up here if a record with a define version were
    // still read as a flat array.
    EXPECT_DOUBLE_EQ(scale(5)->defaultValue()->number(), untouched);
    EXPECT_EQ(scale(5)->keyframeSize(), 0);
}

// The colour family's records: flat arrays in each loader's order, a tint per-frame file whose
// 0..1 amounts become percent, a tint without data keeping its 100 %, the matte removal reading
// only its colour, and the look-up image's own object.
TEST(ZE1EffectConstructor, ColourAndKeyingRecords) {
    // Each tint frame holds nine numbers: two colours of four and then the amount, 0.5 and 1. The
    // look-up file has one number per frame.
    ZE1Tree tree(description("1.5.0", ""),
                 {{"datas/tint.json", "[[0,0,0,1, 1,1,1,1, 0.5], [0,0,0,1, 1,1,1,1, 1]]"},
                  {"datas/lut.json", "[[20], [40]]"}});
    std::unique_ptr<RenderLayer> layer = tree.layer(R"({"type": 1, "source": "red", "effects": [
        {"name": "ADBE Tritone", "data": [0,0,0,1, 0.5,0.5,0.5,1, 1,1,1,1, 0.25]},
        {"name": "ADBE Tint", "data": "tint.json"},
        {"name": "ADBE Tint"},
        {"name": "ADBE Remove Color Matting", "data": [0, 1, 0, 1, 0.3]},
        {"name": "ZE_Contrast", "data": [1.5, 0]},
        {"name": "ZE_Gamma", "data": 2.2},
        {"name": "ZE_Hue_And_Saturation", "data": [90, 0.5]},
        {"name": "ZE_Look_Up_Image", "data": {"layer": 3, "type": 2, "intensity": 60}},
        {"name": "ZE_Look_Up_Image", "data": {"layer": "lut", "type": "2", "intensity": "lut.json"}}]})");
    ASSERT_NE(layer, nullptr);
    ASSERT_EQ(layer->effects().size(), 9u);
    // The check is an EXPECT because a fatal gtest assertion needs a function returning void, and
    // this lambda returns the stream. The key is printed so that a failed lookup can be traced.
    auto stream = [&](size_t i, const char* key) {
        std::shared_ptr<KeyframeStream> found =
            layer->effects()[i]->streamGroup()->getKeyframeStreamByMatchName(key);
        EXPECT_NE(found, nullptr) << key;
        return found;
    };
    auto number = [&](size_t i, const char* key) {
        return stream(i, key)->defaultValue()->number();
    };
    auto color = [&](size_t i, const char* key) { return stream(i, key)->defaultValue()->color(); };

    // The colours are listed in the reverse order of their keys: the first four numbers go to
    // -0003, the next four to -0002 and the last four to -0001. The closing 0.25 is an amount and
    // is stored as 25 percent.
    EXPECT_TRUE(sameColor(color(0, "ADBE Tritone-0003"), {0, 0, 0, 1}));
    EXPECT_TRUE(sameColor(color(0, "ADBE Tritone-0002"), {0.5f, 0.5f, 0.5f, 1}));
    EXPECT_TRUE(sameColor(color(0, "ADBE Tritone-0001"), {1, 1, 1, 1}));
    EXPECT_DOUBLE_EQ(number(0, "ADBE Tritone-0004"), 25.0);

    // The amount is the ninth number of each frame, and 0.5 and 1 become 50 and 100 percent.
    // Without data the stream keeps 100, as the third effect shows.
    EXPECT_EQ(keyTimes(stream(1, "ADBE Tint-0003")), (std::vector<int64_t>{0, 40}));
    EXPECT_DOUBLE_EQ(numberAt(stream(1, "ADBE Tint-0003"), 0), 50.0);
    EXPECT_DOUBLE_EQ(numberAt(stream(1, "ADBE Tint-0003"), 40), 100.0);
    EXPECT_DOUBLE_EQ(number(2, "ADBE Tint-0003"), 100.0);

    EXPECT_TRUE(sameColor(color(3, "ADBE Remove Color Matting-0001"), {0, 1, 0, 1}));
    // The fifth number in the data, 0.3, must not arrive here; the stream stays at its default of
    // 1.
    EXPECT_DOUBLE_EQ(number(3, "ADBE Remove Color Matting-0002"), 1.0);

    EXPECT_DOUBLE_EQ(number(4, "ZE_Contrast-0001"), 1.5);
    EXPECT_DOUBLE_EQ(number(4, "ZE_Contrast-0002"), 0.0);
    EXPECT_DOUBLE_EQ(number(5, "ZE_Gamma-0001"), 2.2);
    // These values go in as they are. The 0.5 stays 0.5, without the change to percent that the
    // tint and tritone amounts get.
    EXPECT_DOUBLE_EQ(number(6, "ZE_Hue_And_Saturation-0001"), 90.0);
    EXPECT_DOUBLE_EQ(number(6, "ZE_Hue_And_Saturation-0002"), 0.5);

    // "layer" an integer is the index, a string the id; "type" must be an integer.
    auto* byIndex = dynamic_cast<LookUpImageEffect*>(layer->effects()[7]);
    ASSERT_NE(byIndex, nullptr);
    // A numeric "layer" sets the index and leaves the id stream without a name. The second record
    // shows the opposite: a name in the stream and the index still 0.
    EXPECT_EQ(byIndex->layerIndex(), 3);
    EXPECT_EQ(*stream(7, "ZE_Look_Up_Image-0002")->defaultValue()->string(), "");
    EXPECT_DOUBLE_EQ(number(7, "ZE_Look_Up_Image-0001"), 2.0);
    EXPECT_DOUBLE_EQ(number(7, "ZE_Look_Up_Image-0003"), 60.0);
    auto* byId = dynamic_cast<LookUpImageEffect*>(layer->effects()[8]);
    ASSERT_NE(byId, nullptr);
    EXPECT_EQ(byId->layerIndex(), 0);
    EXPECT_EQ(*stream(8, "ZE_Look_Up_Image-0002")->defaultValue()->string(), "lut");
    // The type was given as the string "2", which is ignored, so the default of 1 remains. The
    // first record's integer 2 is accepted.
    EXPECT_DOUBLE_EQ(number(8, "ZE_Look_Up_Image-0001"), 1.0);
    // A string "intensity" names a file of frames, so this stream gets keys where the other
    // record's number 60 became a default.
    EXPECT_EQ(keyTimes(stream(8, "ZE_Look_Up_Image-0003")), (std::vector<int64_t>{0, 40}));
    EXPECT_DOUBLE_EQ(numberAt(stream(8, "ZE_Look_Up_Image-0003"), 40), 40.0);
}

TEST(ZE1EffectConstructor, FlatArraysShareValuesOutAndNeverReadPastTheEnd) {
    ZE1Tree tree(description("1.5.0", ""),
                 {{"datas/frames.json", R"([[1, 0, 0, 1, 0.5], [0, 1, 0, 1], [0, 0, 1]])"}});
    std::unique_ptr<RenderLayer> layer =
        tree.layer(R"({"type": 1, "source": "red", "effects": [{"name": "TL_Test_Parameters"}]})");
    ASSERT_NE(layer, nullptr);
    auto* effect = static_cast<ParameterTestEffect*>(layer->effects().at(0));
    // The colour stream comes first although its key number is higher. The order in this list, not
    // the key, decides how an array is shared out: four numbers to -0002 and then one to -0001.
    const ZE1StreamList streams = {effect->stream("-0002"), effect->stream("-0001")};
    const Config* config = tree.config.get();

    struct Case {
        const char* json;
        bool colour;
        bool number;
    };
    // Colour then number; an array that runs out within a value gives that value nothing.
    const Case cases[] = {
        {"[1, 0, 0, 1, 0.5]", true, true},
        {"[1, 0, 0, 1]", true, false},
        {"[1, 0]", false, false},
        {"[1, 0, 0, \"x\", 0.5]", false, true},
        {"[]", false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.json);
        // The effect is shared by all rows, so both streams are reset each time. Neither -1 nor
        // the transparent black equals an expected result, so a value left from an earlier row
        // can't look like a new one.
        effect->stream("-0001")->setDefaultValue(PropertyValue(-1.0, PropertyValue::kNumber));
        effect->stream("-0002")->setDefaultValue(PropertyValue(ColorT<float>(0, 0, 0, 0)));
        JsonDocument doc;
        doc.Parse(c.json);
        ZE1SetStreamsDefaultFromValue(streams, doc);
        // Compares a comparison with the expected flag, which also proves that the stream was left
        // alone when the row says false.
        EXPECT_EQ(sameColor(effect->stream("-0002")->defaultValue()->color(), {1, 0, 0, 1}),
                  c.colour);
        EXPECT_EQ(effect->stream("-0001")->defaultValue()->number() == 0.5, c.number);
    }

    // A data file: element i at frame i; the second frame has no number, the third a short
    // colour.
    JsonDocument name;
    name.Parse("\"frames.json\"");
    ZE1LoadDataFile(effect, streams, config, name);
    // The first two frames have full colours, giving 0 and 40 ms, but only the first reaches a
    // fifth number. The third stops at three numbers, so it gives neither stream a key.
    EXPECT_EQ(keyTimes(effect->stream("-0002")), (std::vector<int64_t>{0, 40}));
    EXPECT_EQ(keyTimes(effect->stream("-0001")), (std::vector<int64_t>{0}));

    // An index object: {"index": 5, "value": [[1], [2]]} gives 1 at frame 5 and 2 at frame 6;
    // nested objects add to what is there; clearFirst empties the streams first.
    const ZE1StreamList one = {effect->stream("-0001")};
    JsonDocument index;
    index.Parse(R"({"index": 5, "value": [[1], [2]]})");
    // The stream still has the key at 0 ms from the data file above. With clearFirst set it goes,
    // which is why just 200 and 240 ms are left.
    ZE1LoadIndexObject(one, config, index, 25.0, layer.get(), true);
    EXPECT_EQ(keyTimes(effect->stream("-0001")), (std::vector<int64_t>{200, 240}));
    EXPECT_DOUBLE_EQ(numberAt(effect->stream("-0001"), 240), 2.0);
    index.Parse(R"({"value": [{"index": 1, "value": 7}, {"index": 2, "value": [8, 9]},
                              {"value": "no"}]})");
    // The nested objects carry their own indices: 1 gives 7 at 40 ms, and 2 gives 8 and 9 at 80
    // and 120 ms. The one with the string "no" adds nothing. Without clearFirst the keys at 200
    // and 240 ms stay.
    ZE1LoadIndexObject(one, config, index, 25.0, layer.get(), false);
    EXPECT_EQ(keyTimes(effect->stream("-0001")), (std::vector<int64_t>{40, 80, 120, 200, 240}));
    index.Parse(R"({"index": 3})");
    // Clearing does not depend on finding a value: an object without "value" still empties the
    // stream.
    ZE1LoadIndexObject(one, config, index, 25.0, layer.get(), true);
    EXPECT_EQ(effect->stream("-0001")->keyframeSize(), 0);

    // Single values by type code.
    struct Value {
        int type;
        const char* json;
        int expected;
    };
    // Equal JSON can give different kinds, since [1, 2, 3] is spatial for code 1 and a plain
    // vector for code 2. Too few numbers or a string among them give no data. Code 9 takes a
    // number as a layer id and a string as text, and the unknown code 11 gives no data even for a
    // valid number.
    const Value values[] = {
        {1, "[1, 2, 3]", PropertyValue::kSpatial3D},
        {2, "[1, 2, 3]", PropertyValue::kVector3D},
        {2, "[1, 2]", PropertyValue::kNoData},
        {3, "[1, 2]", PropertyValue::kSpatial2D},
        {4, "[1, 2]", PropertyValue::kVector2D},
        {4, "[1, \"2\"]", PropertyValue::kNoData},
        {5, "2", PropertyValue::kNumber},
        {6, "[1, 1, 1]", PropertyValue::kNoData},
        {9, "3.7", PropertyValue::kLayerId},
        {9, "\"id\"", PropertyValue::kString},
        {10, "2", PropertyValue::kMaskId},
        {11, "2", PropertyValue::kNoData},
    };
    for (const Value& v : values) {
        SCOPED_TRACE(v.json);
        JsonDocument doc;
        doc.Parse(v.json);
        EXPECT_EQ(ZE1_EffectConstructor::LoadStreamValue(v.type, doc).type(), v.expected);
    }
}

TEST(ZE1LayerStyleConstructor, StylesFromNumbersAndFrameFiles) {
    // The styles have to be registered before the first layer is built, because the records are
    // looked up by name. The casts to ParameterTestStyle below depend on it.
    ParameterTestStyle::registerStyles();
    ZE1Tree tree(description("1.5.0", ""),
                 {{"datas/shadow.json",
                   R"([[0, 0, 0, 0, 0.5, 90, 2, 1], [0, 1, 1, 1, 1, 180, 4, 2], [1, 2]])"}});
    // The eight shadow numbers are the mode, three colour components, opacity, angle, distance and
    // size. The second record is full of 3s so that it would be noticed if it replaced or changed
    // the first.
    std::unique_ptr<RenderLayer> layer = tree.layer(R"({"type": 1, "source": "red",
        "layerStyles": [
            {"name": "dropShadow/enabled", "data": [0, 0, 0, 0, 0.75, 120, 5, 2]},
            {"name": "dropShadow/enabled", "data": [3, 3, 3, 3, 3, 3, 3, 3]},
            {"name": "solidFill/enabled", "data": [0, 1, 1, 1]},
            {"name": "bevelEmboss/enabled", "data": [1]}]})");
    auto* av = dynamic_cast<RenderAVLayer*>(layer.get());
    ASSERT_NE(av, nullptr);
    // One style per order (the first drop shadow wins); the unknown name is skipped.
    ASSERT_EQ(av->layerStyles().size(), 2u);
    auto* shadow = static_cast<ParameterTestStyle*>(av->layerStyles().at(1).get());
    EXPECT_DOUBLE_EQ(shadow->stream("dropShadow/mode2")->defaultValue()->number(), 0.0);
    // The data give just three components; alpha is filled in as 1.
    EXPECT_TRUE(
        sameColor(shadow->stream("dropShadow/color")->defaultValue()->color(), {0, 0, 0, 1}));
    // The opacity goes from a factor to percent: 0.75 becomes 75.
    EXPECT_DOUBLE_EQ(shadow->stream("dropShadow/opacity")->defaultValue()->number(), 75.0);
    EXPECT_DOUBLE_EQ(shadow->stream("dropShadow/localLightingAngle")->defaultValue()->number(),
                     120.0);
    EXPECT_DOUBLE_EQ(shadow->stream("dropShadow/distance")->defaultValue()->number(), 5.0);
    // The blur is three times the last number: 2 * 3 = 6. The frame file is scaled the same way
    // further down.
    EXPECT_DOUBLE_EQ(shadow->stream("dropShadow/blur")->defaultValue()->number(), 6.0);
    // Four numbers are too few for a colour overlay: its streams keep their defaults.
    auto* overlay = static_cast<ParameterTestStyle*>(av->layerStyles().at(4).get());
    // An overlay made directly, without any record, supplies the values to compare with, so the
    // defaults need not be repeated here. The unique_ptr owns it and frees it at the end of the
    // test.
    std::unique_ptr<RenderLayerStyle> fresh(ParameterTestStyle::createOverlay(av));
    for (const char* key : {"solidFill/mode2", "solidFill/color", "solidFill/opacity"}) {
        const auto& kept = *overlay->stream(key)->defaultValue();
        const auto& made =
            *static_cast<ParameterTestStyle*>(fresh.get())->stream(key)->defaultValue();
        EXPECT_EQ(kept.type(), made.type()) << key;
        EXPECT_EQ(kept.number(), made.number()) << key;
        EXPECT_TRUE(sameColor(kept.color(), made.color())) << key;
    }

    // A frame file: two usable frames, the short third skipped.
    layer = tree.layer(R"({"type": 1, "source": "red",
        "layerStyles": [{"name": "dropShadow/enabled", "data": "shadow.json"}]})");
    av = dynamic_cast<RenderAVLayer*>(layer.get());
    ASSERT_NE(av, nullptr);
    shadow = static_cast<ParameterTestStyle*>(av->layerStyles().at(1).get());
    for (const char* key :
         {"dropShadow/mode2", "dropShadow/color", "dropShadow/opacity",
          "dropShadow/localLightingAngle", "dropShadow/distance", "dropShadow/blur"}) {
        // The six streams must share the same two keys. The third frame has two of the eight
        // numbers and is dropped as a whole, so even the mode, which it could have filled, gets no
        // third key.
        EXPECT_EQ(keyTimes(shadow->stream(key)), (std::vector<int64_t>{0, 40})) << key;
    }
    EXPECT_DOUBLE_EQ(numberAt(shadow->stream("dropShadow/blur"), 40), 6.0);
    // Half way between 50 and 100 percent, the stored forms of 0.5 and 1, gives 75.
    EXPECT_DOUBLE_EQ(numberAt(shadow->stream("dropShadow/opacity"), 20), 75.0);
}

TEST(ZE1TemplateConstructor, CompositionsLayersAndSources) {
    // The description mixes good compositions with ones that test a rule: a repeated name, a
    // negative rate with a one-number size, and an entry without a name. "main" comes last, so the
    // others are built before its 25 fps applies.
    const std::string text = R"({"config_v": 2, "type": 1, "version": "1.5.0", "main": "main",
        "fps": 30, "duration": 50,
        "comps": [
          {"name": "inner", "duration": 20, "size": [10, 10], "layers": [
             {"type": 1, "uuid": "i1", "source": "red"}]},
          {"name": "inner", "size": [8, 8], "layers": [{"type": 1, "uuid": "i2", "source": "red"}]},
          {"name": "odd", "fps": -3, "size": [10], "layers": []},
          {"size": [4, 4]},
          {"name": "main", "fps": 25, "duration": 50, "size": [100, 50], "layers": [
             {"type": 1, "uuid": "bottom", "source": "red"},
             {"type": 16, "uuid": "shape"},
             {"type": 1, "uuid": "top", "source": "pre"}]}],
        "assets": [
          {"key": "red", "type": 4, "name": "#FFFF0000", "size": [4, 6]},
          {"key": "pre", "type": 3, "name": "inner", "size": [10, 10]}]})";
    ZE1Tree tree(text);
    ZE1_TemplateConstructor constructor(tree.manager.get(), tree.config.get());
    ASSERT_TRUE(constructor.ok());
    RenderManager& manager = *tree.manager;

    // The main composition is the manager itself, bottom to top; the shape type is left out.
    const std::vector<RenderLayer*> layers = manager.layers();
    // The array order is kept, so the first record is the lowest layer. Dropping the shape leaves
    // no gap between the other two.
    ASSERT_EQ(layers.size(), 2u);
    EXPECT_EQ(layers[0]->layerID(), "bottom");
    EXPECT_EQ(layers[1]->layerID(), "top");

    // The first "inner" is built, the second skipped; without "fps" it takes the manager's rate
    // when it is built (the template's 30; "main" sets 25 later).
    RenderComp* inner = manager.comp("inner");
    ASSERT_NE(inner, nullptr);
    ASSERT_EQ(inner->layers().size(), 1u);
    EXPECT_EQ(inner->layers()[0]->layerID(), "i1");
    EXPECT_EQ(inner->compWidth(false), 10);
    EXPECT_DOUBLE_EQ(inner->frameRate(), 30.0);
    EXPECT_DOUBLE_EQ(manager.frameRate(), 25.0);
    RenderComp* odd = manager.comp("odd");
    ASSERT_NE(odd, nullptr);
    // The size [10] has one number and is ignored as a whole, so the width is not 10. The rate of
    // -3 is likewise not taken over.
    EXPECT_NE(odd->compWidth(false), 10);
    EXPECT_GT(odd->frameRate(), 0.0);
    // "inner", "odd" and "main" count; the second "inner" and the nameless entry do not.
    EXPECT_EQ(constructor.comps().size(), 3u);

    // Sources: the solid with its size, the composition asset showing "inner".
    ASSERT_EQ(constructor.sources().size(), 2u);
    ASSERT_NE(manager.source("red"), nullptr);
    EXPECT_EQ(manager.source("red")->width(false), 4);
    EXPECT_EQ(manager.source("red")->height(false), 6);
    ASSERT_NE(manager.source("pre"), nullptr);
    // The asset points at the very composition built above, not at a copy, and the "top" layer's
    // source is found under the asset's key.
    EXPECT_EQ(manager.source("pre")->sourceComp(), inner);
    EXPECT_EQ(static_cast<RenderAVLayer*>(layers[1])->layerSource(), manager.source("pre"));
}

TEST(ZE1TemplateConstructor, MainCompositionCallback) {
    const std::string text = description("1.5.0", R"({"type": 1, "uuid": "m", "source": "red"})",
                                         R"({"type": 1, "uuid": "n", "source": "red"})");
    {
        // A callback that gives nothing: the main composition is skipped with a log line, the
        // rest is built.
        ZE1Tree tree(text);
        // The callback's result decides where the main composition goes. Null is not a failure of
        // the template, so ok() stays true and "inner" still gets its layer.
        ZE1_TemplateConstructor constructor(
            tree.manager.get(), tree.config.get(),
            [](RenderManager*, const std::string&) -> RenderComp* { return nullptr; });
        EXPECT_TRUE(constructor.ok());
        EXPECT_TRUE(tree.manager->layers().empty());
        ASSERT_NE(tree.manager->comp("inner"), nullptr);
        EXPECT_EQ(tree.manager->comp("inner")->layers().size(), 1u);
    }
    {
        // A callback that gives a composition: the main composition is built into it.
        ZE1Tree tree(text);
        RenderComp* target = nullptr;
        ZE1_TemplateConstructor constructor(
            tree.manager.get(), tree.config.get(),
            [&](RenderManager* manager, const std::string& name) -> RenderComp* {
                // The changed name keeps this composition distinct from the template's "main". The
                // pointer is kept so the test can look at what was built into it.
                target = new RenderComp(manager, name + "-host");
                return target;
            });
        EXPECT_TRUE(constructor.ok());
        ASSERT_NE(target, nullptr);
        // The layers went into the callback's composition, so the manager, their usual place, must
        // be empty.
        EXPECT_TRUE(tree.manager->layers().empty());
        ASSERT_EQ(target->layers().size(), 1u);
        EXPECT_EQ(target->layers()[0]->layerID(), "m");
    }
    {
        // A description that does not parse builds nothing.
        ZE1Tree tree(text);
        // The text breaks off inside the array. A reader is still expected, as the check inside
        // ZE1Tree shows, and it is the config that reports the description as invalid.
        ZE1Tree broken("{\"comps\": [");
        EXPECT_FALSE(broken.config->isValid());
    }
}

TEST(ZE1TemplateConstructor, TemplatesOlderThan14DropCollapseOnMediaLayers) {
    // An image layer and a composition layer, both with collapse (0x20001); the image is not
    // replaceable, so the layer constructor keeps its flag, and only the version decides.
    const std::string layers = R"({"type": 131073, "uuid": "image", "source": "fixed"},
                                  {"type": 131073, "uuid": "comp", "source": "pre"})";
    struct Case {
        const char* version;
        bool imageCollapses;
    };
    // An empty or unreadable version counts as older than 1.4, so the image loses its collapse
    // there too. 1.4.0 is the first version in the table that keeps it.
    const Case cases[] = {
        {"1.3.9", false}, {"1.0", false},  {"", false},     {"garbage", false},
        {"1.4.0", true},  {"1.4.2", true}, {"2.0.0", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.version);
        // A real picture is stored under the asset's file name, because the image layer must have
        // content and a source of the file type for this test. Without it the collapse check would
        // run on a layer that shows nothing.
        ZE1Tree tree(description(c.version, layers),
                     {{"assets/y.png", readFile(std::string(TOLVANE_EXAMPLES_DIR) +
                                                "/ze1-basic/assets/photo.png")}});
        ZE1_TemplateConstructor constructor(tree.manager.get(), tree.config.get());
        ASSERT_TRUE(constructor.ok());
        RenderLayer* image = tree.manager->layer("image");
        RenderLayer* comp = tree.manager->layer("comp");
        ASSERT_NE(image, nullptr);
        ASSERT_NE(comp, nullptr);
        // The composition layer keeps its flag in each row, which shows that the version rule
        // looks at the kind of source and not at the flag alone.
        EXPECT_TRUE(comp->isCollapse());
        AVSource* source = static_cast<RenderAVLayer*>(image)->layerSource();
        ASSERT_NE(source, nullptr);
        EXPECT_EQ(source->sourceType(), kAVSourceTypeFile);
        EXPECT_TRUE(image->hasContent());
        EXPECT_EQ(image->isCollapse(), c.imageCollapses);
    }
}

TEST(ZE1TemplateConstructor, RenderContextBuildsZE1Templates) {
    ZE1Tree tree(description("1.5.0", R"({"type": 1, "uuid": "m", "source": "red"})"));
    // The context constructs the template by itself; no ZE1_TemplateConstructor is called here,
    // yet the layer and the source exist right afterwards.
    RenderContext context(tree.config.get(), false, 0u, -1);
    ASSERT_TRUE(context.valid());
    ASSERT_EQ(context.layers().size(), 1u);
    // The replaceable asset is listed even though no layer uses it.
    EXPECT_EQ(context.getReplaceSourceMap().count("img"), 1u);
    ASSERT_NE(context.source("red"), nullptr);
}

TEST(ZE1TemplateConstructor, DynamicCategoriesAndOffsets) {
    // Several entries are there to be skipped or partly ignored: the number 3 among the sources,
    // the repeated "seg", the segment without a name, the offset for "nothing" and the offset
    // given as the string "5".
    const std::string text = R"({"config_v": 2, "type": 2, "fps": 25, "size": [64, 32],
        "expand": 2,
        "sources": [{"name": "src1", "size": [8, 8], "layers": []}, {"name": "src2"}, 3],
        "others": [{"name": "other", "size": [8, 8]}],
        "entrance": {"name": "in"},
        "exit": {"name": "out"},
        "foreground": {"name": "front"},
        "background": {"name": "back"},
        "segments": [{"name": "seg", "layers": [{"type": 1, "uuid": "l", "source": "red"}]},
                     {"name": "seg"}, {"name": "seg2"}, {"size": [1, 1]}],
        "offsets": {"seg": {"time": 12, "style": 1, "other": 3}, "in": 4, "seg2": {"style": 1},
                    "other": 9, "nothing": 2, "out": "5"},
        "assets": [{"key": "red", "type": 4, "name": "#FFFF0000", "size": [4, 4]}]})";
    ZE1Tree tree(text);
    ASSERT_TRUE(tree.config->isValid());
    // The context starts on a normal config made from plain numbers, 16 x 16, and the dynamic
    // template is then built into it from its own config. This keeps the target apart from the
    // template being read.
    Config canvas(16, 16, 25.0, 50, "main", TemplateTypeNormal);
    RenderContext context(&canvas, false, 0u, -1);
    ASSERT_TRUE(context.valid());

    ZE1_TemplateConstructor constructor(&context, tree.config.get());
    ASSERT_TRUE(constructor.ok());
    // The template's size replaces the canvas's 16 x 16.
    EXPECT_EQ(context.compWidth(false), 64);
    EXPECT_EQ(context.compHeight(false), 32);
    ASSERT_EQ(constructor.dynamicSourceComps().size(), 2u);
    EXPECT_EQ(constructor.dynamicSourceComps()[0]->name(), "src1");
    EXPECT_EQ(constructor.dynamicSourceComps()[1]->fillType(), 2u);
    ASSERT_NE(constructor.entranceComp(), nullptr);
    // An offset that is a bare number is the entrance duration itself, 4 here. The exit's "5" is a
    // string and leaves its duration at 0.
    EXPECT_EQ(constructor.entranceComp()->entranceDuration(), 4);
    ASSERT_NE(constructor.exitComp(), nullptr);
    EXPECT_EQ(constructor.exitComp()->entranceDuration(), 0);
    ASSERT_NE(constructor.foregroundComp(), nullptr);
    EXPECT_EQ(constructor.foregroundComp()->dynamicElement(), kDynamicElementForeground);
    ASSERT_NE(constructor.backgroundComp(), nullptr);
    EXPECT_EQ(constructor.backgroundComp()->dynamicElement(), kDynamicElementBackground);

    // The second "seg" is skipped; "seg2" takes only a style.
    ASSERT_EQ(constructor.segmentComps().size(), 2u);
    DynamicSegmentComp* seg = constructor.segmentComps()[0];
    EXPECT_EQ(seg->name(), "seg");
    EXPECT_EQ(seg->layers().size(), 1u);
    // In the object form "time" becomes the entrance duration and "style" the dynamic style.
    // "seg2" has a style but no time, so its duration stays 0.
    EXPECT_EQ(seg->entranceDuration(), 12);
    EXPECT_EQ(seg->getDynamicStyle(), kDynamicStyleBeneath);
    EXPECT_EQ(constructor.segmentComps()[1]->entranceDuration(), 0);
    EXPECT_EQ(constructor.segmentComps()[1]->getDynamicStyle(), kDynamicStyleBeneath);

    // "others" makes a plain composition that offsets leave alone.
    RenderComp* other = context.comp("other");
    ASSERT_NE(other, nullptr);
    EXPECT_FALSE(other->isDynamic());
    EXPECT_EQ(other->compWidth(false), 8);
    // Two sources, one plain composition, the entrance, the exit, the foreground, the background
    // and two segments: 2 + 1 + 4 + 2 = 9.
    EXPECT_EQ(constructor.comps().size(), 9u);

    // Into a manager that is not a render context nothing is built.
    ZE1Tree plain(text);
    // The tree's manager is a plain RenderManager. A dynamic template needs a RenderContext, so
    // the constructor refuses at the start and leaves no half-built compositions behind.
    ZE1_TemplateConstructor refused(plain.manager.get(), plain.config.get());
    EXPECT_FALSE(refused.ok());
    EXPECT_TRUE(refused.comps().empty());
    EXPECT_EQ(plain.manager->comp("seg"), nullptr);
}

// A normal template pairs the user's files with its replaceable assets by position; a dynamic one
// lays them out over its source compositions, so its placeholder keeps the template's image.
TEST(ZE1TemplateConstructor, UserFilesPairWithReplaceableAssetsOnlyInNormalTemplates) {
    // Both descriptions end with this same asset list, so the template type and the place of the
    // layer are what differ between the cases.
    const std::string asset =
        R"("assets": [{"key": "ph", "type": 1, "name": "own.png", "size": [4, 4],
                       "ui": {"type": 1}}])";
    struct Case {
        const char* name;
        std::string text;
        const char* expectedFile;
    };
    const Case cases[] = {
        {"normal",
         R"({"config_v": 2, "type": 1, "main": "main", "fps": 25, "duration": 50,
             "comps": [{"name": "main", "size": [16, 16],
                        "layers": [{"type": 1, "uuid": "l", "source": "ph"}]}], )" +
             asset + "}",
         "user1.png"},
        {"dynamic",
         R"({"config_v": 2, "type": 2, "fps": 25, "size": [16, 16],
             "sources": [{"name": "src1", "size": [16, 16],
                          "layers": [{"type": 1, "uuid": "l", "source": "ph"}]}], )" +
             asset + "}",
         "assets/own.png"},
    };
    // 4 x 4 pixels with four bytes each make 64 bytes, all set to 128.
    const std::vector<uint8_t> grey(4 * 4 * 4, 128);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ZE1Tree tree(c.text);
        ASSERT_TRUE(tree.config->isValid());
        tree.folder().write("assets/own.png", "");
        ASSERT_TRUE(TolvaneTest::writePngPicture(tree.folder().path("assets/own.png"), 4, 4, grey));
        std::vector<std::string> userFiles;
        // Two files for one asset: the first pairs with it by position and the second has no
        // partner. Finding "user1.png" therefore shows that the first was picked, not the last.
        for (const char* name : {"user1.png", "user2.png"}) {
            userFiles.push_back(tree.folder().path(name));
            ASSERT_TRUE(TolvaneTest::writePngPicture(userFiles.back(), 4, 4, grey));
        }
        // The paths must be set before the template is constructed, since that is when the sources
        // get their files.
        tree.config->setReplaceableFilePaths(userFiles, false);
        // The canvas is normal in both cases. A different outcome can therefore come only from the
        // template's own config, not from the context it is built into.
        Config canvas(16, 16, 25.0, 50, "main", TemplateTypeNormal);
        RenderContext context(&canvas, false, 0u, -1);
        ASSERT_TRUE(context.valid());
        ZE1_TemplateConstructor constructor(&context, tree.config.get());
        ASSERT_TRUE(constructor.ok());
        const AVSource* placeholder = context.source("ph");
        ASSERT_NE(placeholder, nullptr);
        EXPECT_EQ(placeholder->mainFile(), tree.folder().path(c.expectedFile));
    }
}

TEST(ZE1LayerConstructor, ParseMaskMakesOneMaskPerOutline) {
    // The tangents are offsets from the vertex and not absolute points, and 0, 0 means a straight
    // side.
    struct Point {
        double x, y, inX, inY, outX, outY;
    };
    // There is one command per segment, 0 for a line and 1 for a cubic, so an outline has one
    // command fewer than it has points.
    struct Outline {
        std::vector<Point> points;
        std::vector<uint8_t> commands;
        bool closed;
        PLPathDirection direction;
    };
    // Three segments give four points. The side back to the start is not a command; the closed
    // flag stands for it.
    const Outline square{
        {{0, 0, 0, 0, 0, 0}, {10, 0, 0, 0, 0, 0}, {10, 10, 0, 0, 0, 0}, {0, 10, 0, 0, 0, 0}},
        {0, 0, 0},
        true,
        kPLPathDirectionNormal};
    // A cubic from (0, 0) with controls (1, 2) and (3, 4) to (5, 6): tangents relative to their
    // vertex.
    const Outline openHole{
        {{0, 0, 0, 0, 1, 2}, {5, 6, -2, -2, 0, 0}}, {1}, false, kPLPathDirectionReversed};
    const Outline corner{{{0, 0, 0, 0, 0, 0}, {4, 0, 0, 0, 0, 0}, {4, 4, 0, 0, 0, 0}},
                         {0, 0},
                         true,
                         kPLPathDirectionNormal};
    struct Case {
        const char* name;
        const char* value;
        std::vector<Outline> expected;
    };
    // A segment of two points is a line and one of four a cubic. The last outline has segments of
    // one point, of three points and with a string, so nothing usable remains and it makes no
    // mask. With the stray string and the 7 skipped as well, two masks are left.
    const Case cases[] = {
        {"lists of outlines",
         R"([[{"lines": [[[0, 0], [10, 0]], [[10, 0], [10, 10]], [[10, 10], [0, 10]]]},
              {"lines": [[[0, 0], [1, 2], [3, 4], [5, 6]]], "open": true, "hole": true}],
             "not a list",
             [{"lines": [[[1, 1]], [[1, 1], [2, 2], [3, 3]], [[0, 0], ["x", 1]]]}, 7]])",
         {square, openHole}},
        {"data file", R"("outlines.json")", {corner}},
        {"missing data file", R"("none.json")", {}},
        {"number", "3", {}},
        {"empty array", "[]", {}},
    };
    // In a file the list of outlines sits under a "data" member, while an inline value is the list
    // itself.
    ZE1Tree tree(description("1.5.0", ""),
                 {{"datas/outlines.json",
                   R"({"data": [[{"lines": [[[0, 0], [4, 0]], [[4, 0], [4, 4]]]}]]})"}});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets a new layer, because masks from an earlier case would otherwise add to
        // the count.
        std::unique_ptr<RenderLayer> layer = tree.layer(R"({"type": 1})");
        auto* av = dynamic_cast<RenderAVLayer*>(layer.get());
        ASSERT_NE(av, nullptr);
        ASSERT_TRUE(av->maskGroup());
        JsonDocument value;
        value.Parse(c.value);
        ASSERT_FALSE(value.HasParseError());
        // Called directly on the parsed value, so the result does not depend on how a layer record
        // refers to its masks.
        ZE1_LayerConstructor::ParseMask(av, tree.config.get(), value);
        const auto& masks = av->maskGroup()->masks();
        // Fatal, because the loop reads the expected outline at the same index.
        ASSERT_EQ(masks.size(), c.expected.size());
        for (size_t m = 0; m < masks.size(); ++m) {
            SCOPED_TRACE(m);
            const Outline& want = c.expected[m];
            const PLPathData& path = masks[m]->pathValue();
            // The outline is a fixed path value, so the path stream must have no keys.
            EXPECT_TRUE(masks[m]->pathStream()->keyframes().empty());
            EXPECT_EQ(masks[m]->mode(), kMaskModeAdd);
            EXPECT_EQ(masks[m]->direction(), want.direction);
            EXPECT_EQ(path.closed, want.closed);
            EXPECT_EQ(path.commands, want.commands);
            // Also fatal: the next loop indexes the points by the expected count.
            ASSERT_EQ(path.points.size(), want.points.size());
            for (size_t i = 0; i < want.points.size(); ++i) {
                const Point& p = want.points[i];
                const PLPathPointData& got = path.points[i];
                EXPECT_EQ(got.vertex, Vec2T<double>(p.x, p.y)) << i;
                EXPECT_EQ(got.inTangent, Vec2T<double>(p.inX, p.inY)) << i;
                EXPECT_EQ(got.outTangent, Vec2T<double>(p.outX, p.outY)) << i;
            }
        }
    }
}

// The glitch and the mosaic fill their streams from a flat array in stream order, or from a
// named data file whose keys each feed one stream (the mosaic's "feather" its key 1010); other
// keys and other JSON types are ignored.
TEST(ZE1EffectConstructor, GlitchAndMosaicTakeArraysAndNamedDataFiles) {
    // In these files an object with "index" and "value" feeds a stream. "speed" is a bare number
    // and "bogus" an unknown key, and both must leave the effects unchanged.
    ZE1Tree tree(description("1.5.0", ""),
                 {{"datas/glitch.json", R"({"type": {"index": 0, "value": [2]}, "speed": 3})"},
                  {"datas/mosaic.json",
                   R"({"feather": {"index": 0, "value": [4, 6]}, "size": {"index": 0,
                       "value": [20]}, "bogus": {"index": 0, "value": [1]}})"}});
    std::unique_ptr<RenderLayer> layer = tree.layer(R"({"type": 1, "source": "red", "effects": [
        {"name": "ZE_Super_Glitch", "data": [2, 0.5]},
        {"name": "ZE_Super_Glitch", "data": "glitch.json"},
        {"name": "ZE_Super_Mosaic", "data": [2, 16, 1.5, 0, 2, 0, 0, 0, 3, 0, 7, 45, 0]},
        {"name": "ZE_Super_Mosaic", "data": "mosaic.json"}]})");
    ASSERT_NE(layer, nullptr);
    ASSERT_EQ(layer->effects().size(), 4u);
    auto stream = [&](size_t i, const std::string& key) {
        return layer->effects()[i]->streamGroup()->getKeyframeStreamByMatchName(key);
    };
    EXPECT_DOUBLE_EQ(stream(0, "ZE_Super_Glitch-0001")->defaultValue()->number(), 2.0);
    EXPECT_DOUBLE_EQ(stream(0, "ZE_Super_Glitch-0002")->defaultValue()->number(), 0.5);
    EXPECT_DOUBLE_EQ(numberAt(stream(1, "ZE_Super_Glitch-0001"), 0), 2.0);
    // The file's "speed": 3 is not an object, so the default of 1 stays. The same stream does take
    // 0.5 from the flat array above.
    EXPECT_DOUBLE_EQ(stream(1, "ZE_Super_Glitch-0002")->defaultValue()->number(), 1.0);
    // The thirteen numbers follow the stream order, which leaves the key numbers near the end: the
    // eleventh, 7, goes to -1010, the twelfth, 45, to -0012 and the thirteenth, 0, to -0015.
    const struct {
        const char* key;
        double value;
    } flat[] = {{"-0001", 2}, {"-0002", 16}, {"-0003", 1.5}, {"-0005", 2},
                {"-0009", 3}, {"-1010", 7},  {"-0012", 45},  {"-0015", 0}};
    for (const auto& c : flat) {
        EXPECT_DOUBLE_EQ(
            stream(2, std::string("ZE_Super_Mosaic") + c.key)->defaultValue()->number(), c.value)
            << c.key;
    }
    EXPECT_EQ(keyTimes(stream(3, "ZE_Super_Mosaic-1010")), (std::vector<int64_t>{0, 40}));
    EXPECT_DOUBLE_EQ(numberAt(stream(3, "ZE_Super_Mosaic-1010"), 40), 6.0);
    EXPECT_DOUBLE_EQ(numberAt(stream(3, "ZE_Super_Mosaic-0002"), 0), 20.0);
    // The file names neither this stream nor anything that maps to it, so the value of "bogus"
    // must not turn up here.
    EXPECT_EQ(stream(3, "ZE_Super_Mosaic-0001")->keyframeSize(), 0);
}

// The choices of the glitch and the mosaic (glitch kind, cell shape, transition, use alpha) are
// hold-only: a data file keyed 2 then 1 keeps 2 until the second key, and a clone keeps that.
TEST(ZE1EffectConstructor, GlitchAndMosaicChoicesHoldBetweenKeys) {
    ZE1Tree tree(description("1.5.0", ""),
                 {{"datas/glitch.json", R"({"type": {"index": 0, "value": [2, 1]}})"},
                  {"datas/mosaic.json",
                   R"({"shape_type": {"index": 0, "value": [2, 1]},
                       "transition_type": {"index": 0, "value": [2, 1]},
                       "use_alpha": {"index": 0, "value": [2, 1]},
                       "size": {"index": 0, "value": [20, 10]}})"}});
    std::unique_ptr<RenderLayer> layer = tree.layer(R"({"type": 1, "source": "red", "effects": [
        {"name": "ZE_Super_Glitch", "data": "glitch.json"},
        {"name": "ZE_Super_Mosaic", "data": "mosaic.json"}]})");
    ASSERT_NE(layer, nullptr);
    ASSERT_EQ(layer->effects().size(), 2u);
    // The mosaic's size is the counterexample. It has the same two key times but runs from 20 to
    // 10, so half way it is 15. This shows that holding 2 belongs to the choice streams and is not
    // something the loader does to everything.
    const struct {
        size_t effect;
        const char* key;
        double between;  // the value at 20 ms, half way between the keys at 0 and 40 ms
    } cases[] = {{0, "ZE_Super_Glitch-0001", 2.0},
                 {1, "ZE_Super_Mosaic-0001", 2.0},
                 {1, "ZE_Super_Mosaic-0009", 2.0},
                 {1, "ZE_Super_Mosaic-0015", 2.0},
                 {1, "ZE_Super_Mosaic-0002", 15.0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.key);
        RenderEffect* effect = layer->effects()[c.effect];
        // The clone is made after the keys were loaded, so it has to carry over both the keys and
        // the way the stream holds its value. The unique_ptr owns the clone, while the original
        // still belongs to the layer.
        std::unique_ptr<RenderEffect> clone(RenderEffectManager::cloneEffect(effect, layer.get()));
        ASSERT_NE(clone, nullptr);
        // The same checks run on the original and on its clone, so a clone that started to
        // interpolate would give 1.5 where 2 is expected.
        for (RenderEffect* e : {effect, clone.get()}) {
            const auto stream = e->streamGroup()->getKeyframeStreamByMatchName(c.key);
            ASSERT_NE(stream, nullptr);
            EXPECT_EQ(keyTimes(stream), (std::vector<int64_t>{0, 40}));
            EXPECT_DOUBLE_EQ(numberAt(stream, 20), c.between);
            // At the second key the new value applies at once. An expected 15 marks the size row,
            // whose second key is 10; the others end at 1.
            EXPECT_DOUBLE_EQ(numberAt(stream, 40), c.between == 15.0 ? 10.0 : 1.0);
        }
    }
}

// The super frame's loader: a flat array in stream order (ids as strings), or a named data file
// whose string members give the layer ids and whose objects feed the other streams; a file
// whose only member is "frame_id" changes the frame layer and nothing else.
TEST(ZE1EffectConstructor, SuperFrameTakesArraysAndNamedDataFiles) {
    // "only.json" must change one stream, while "full.json" pairs a valid id and an index object
    // with a "frame_id" of the wrong type, to show that one bad member does not stop the others.
    ZE1Tree tree(description("1.5.0", ""),
                 {{"datas/only.json", R"({"frame_id": "art"})"},
                  {"datas/full.json",
                   R"({"content_id": "photo", "c_order": {"index": 0, "value": [2]},
                       "frame_id": 7})"}});
    std::unique_ptr<RenderLayer> layer = tree.layer(R"({"type": 1, "source": "red", "effects": [
        {"name": "ZE_Super_Frame", "data": [2, "art", "photo", 1, 2, 3, 4, 3, 5, 6, 7, 8, 2]},
        {"name": "ZE_Super_Frame", "data": "only.json"},
        {"name": "ZE_Super_Frame", "data": "full.json"}]})");
    ASSERT_NE(layer, nullptr);
    ASSERT_EQ(layer->effects().size(), 3u);
    auto stream = [&](size_t i, const char* suffix) {
        return layer->effects()[i]->streamGroup()->getKeyframeStreamByMatchName(
            std::string("ZE_Super_Frame") + suffix);
    };
    auto number = [&](size_t i, const char* suffix) {
        return stream(i, suffix)->defaultValue()->number();
    };
    // Returns a readable text when the default is not a string, so a wrong kind of value shows up
    // as a failed comparison instead of a null dereference.
    auto id = [&](size_t i, const char* suffix) {
        const std::string* text = stream(i, suffix)->defaultValue()->string();
        return text != nullptr ? *text : std::string("(not a string)");
    };
    // The array's place and the key number drift apart: the fourth value feeds -0005, the eighth
    // -0010 and the thirteenth, 2, -0017. The last column holds the defaults that remain when the
    // file sets nothing but the frame layer.
    const struct {
        const char* suffix;
        double flat;
        double only;
    } numbers[] = {{"-0001", 2, 1}, {"-0005", 1, 0}, {"-0008", 4, 0}, {"-0010", 3, 1},
                   {"-0012", 5, 0}, {"-0015", 8, 0}, {"-0017", 2, 1}};
    for (const auto& c : numbers) {
        EXPECT_DOUBLE_EQ(number(0, c.suffix), c.flat) << c.suffix;
        EXPECT_DOUBLE_EQ(number(1, c.suffix), c.only) << c.suffix;
    }
    EXPECT_EQ(id(0, "-0002"), "art");
    EXPECT_EQ(id(0, "-0003"), "photo");
    EXPECT_EQ(id(1, "-0002"), "art");
    EXPECT_EQ(id(1, "-0003"), "");
    // A "frame_id" that is not a string is ignored.
    EXPECT_EQ(id(2, "-0002"), "");
    EXPECT_EQ(id(2, "-0003"), "photo");
    // The "c_order" object feeds the same stream that the last number of the flat array sets, here
    // as a key at frame 0.
    EXPECT_DOUBLE_EQ(numberAt(stream(2, "-0017"), 0), 2.0);
}
