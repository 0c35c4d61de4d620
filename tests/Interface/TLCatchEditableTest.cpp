// The editing access of a bound template, drawn for real: keyframes added by stream path change
// the picture from their time on and read back as given, values of the wrong kind are refused
// with the stream unchanged, hit tests and layer switches through the handle, the editable
// tree with a cycle, and the conversions between engine values and TLValue.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "Render/Foundation/Properties/PropertyValue.h"
#include "support/CodecScratch.h"
#include "support/EditingTemplate.h"
#include "support/GLTestContext.h"
#include "support/PngPicture.h"
#include "tolvane/TLCatchEditable.h"
#include "tolvane/TLTemplate.h"
#include "tolvane/TLTemplateFrame.h"

using Tolvane::Core::PropertyValue;
using TolvaneTest::CodecScratch;
using TolvaneTest::kSquareOpacityPath;
using TolvaneTest::kSquarePositionPath;
using TolvaneTest::PngPicture;

namespace {

// Binds a small template written to scratch files and hands each test its editing access. The
// tests edit through mEditable and judge the result through mFrame, both reached from the same
// mHandle, so an edit shows in the next frame drawn.
class TLCatchEditableTest : public TolvaneTest::GLTest {
protected:
    // The order matters: the template text must be on disk before create reads the folder, the
    // frame is attached to the handle before commit, and the editing access is asked for only
    // after commit, since an unbound handle gives none. A failed assertion here keeps the test
    // body from running.
    void SetUp() override {
        GLTest::SetUp();
        mFiles.write("ze.json", TolvaneTest::editingTemplateText());
        mHandle = TLTemplate::create(mFiles.folder(), TLTemplate::kTypeRender);
        mFrame = TLTemplateFrame::create(mHandle);
        ASSERT_TRUE(mHandle->commit()) << mFrame->error();
        mEditable = mHandle->catchEditable();
        ASSERT_TRUE(mEditable);
    }

    // The blue, green, red and alpha of the pixel at (x, y) of the frame at seconds.
    std::vector<int> pixel(double seconds, int x, int y) {
        // Each call draws afresh and overwrites the same file, so edits made since the last call
        // are seen.
        const std::string path = mFiles.path("frame.png");
        PngPicture picture;
        if (!mFrame->writePng(seconds, path) || !TolvaneTest::readPngPicture(path, picture)) {
            // An empty result equals none of the four-part colours, so a failed draw or read fails
            // the comparison instead of reading pixels that are not there.
            return {};
        }
        const uint8_t* p = picture.at(x, y);
        return {p[0], p[1], p[2], p[3]};
    }

    // Keeps the order of the layers, so comparisons against the result also check which layer
    // comes first.
    static std::vector<std::string> keys(const std::vector<TLCatchLayerProperty>& layers) {
        std::vector<std::string> result;
        for (const auto& layer : layers) result.push_back(layer.key);
        return result;
    }

    CodecScratch mFiles;
    std::shared_ptr<TLTemplate> mHandle;
    std::shared_ptr<TLTemplateFrame> mFrame;
    std::shared_ptr<TLCatchEditable> mEditable;
};

const std::vector<int> kWhite{255, 255, 255, 255};
// What the picture shows where the square is missing or transparent. Blue, green and red are equal
// in both colours, so the comparisons do not depend on channel order.
const std::vector<int> kGrey{0x40, 0x40, 0x40, 255};

}  // namespace

TEST_F(TLCatchEditableTest, AKeyframeChangesThePictureFromItsTimeAndReadsBackAsGiven) {
    const std::string path = kSquareOpacityPath;
    ASSERT_TRUE(mEditable->getStreamDataWithPath(path));
    EXPECT_EQ(mEditable->getStreamDataWithPath(path)->type(), 5u);
    // The stream can be read before it has any key. The picture then comes from the default value,
    // 100, which is why the square is white.
    EXPECT_TRUE(mEditable->getStreamDataWithPath(path)->keyframes().empty());
    EXPECT_EQ(pixel(0.5, 5, 5), kWhite);

    // Fully opaque, held until 500 ms, then transparent.
    ASSERT_TRUE(mEditable->addKeyframe(path, 0, TLValue::fromNumber(100), 0));
    // Key times are whole milliseconds while pixel takes seconds, so 500 here is 0.5 there.
    ASSERT_TRUE(mEditable->addKeyframe(path, 500, TLValue::fromNumber(0), 1));
    EXPECT_EQ(pixel(0.4, 5, 5), kWhite) << "before the key's time";
    EXPECT_EQ(pixel(0.5, 5, 5), kGrey) << "at the key's time";
    EXPECT_EQ(pixel(0.4, 15, 15), kGrey) << "outside the square";

    const std::optional<TLStreamData> data = mEditable->getStreamDataWithPath(path);
    ASSERT_TRUE(data);
    // The size is asserted first because the lookups below need both keys to be present.
    ASSERT_EQ(data->keyframes().size(), 2u);
    EXPECT_EQ(data->keyframes().at(0).value, TLValue::fromNumber(100));
    EXPECT_EQ(data->keyframes().at(0).option, 0u);
    EXPECT_EQ(data->keyframes().at(500).value, TLValue::fromNumber(0));
    EXPECT_EQ(data->keyframes().at(500).option, 1u);

    // A Bezier position key reads back with its value, kind and handles.
    ASSERT_TRUE(mEditable->addKeyframe(kSquarePositionPath, 200, TLValue::fromArray({4, 6, 0}),
                                       TLPoint{0.25, 0.5}, TLPoint{0.75, 1}));
    const auto position = mEditable->getStreamDataWithPath(kSquarePositionPath);
    ASSERT_TRUE(position);
    EXPECT_EQ(position->type(), 1u);
    ASSERT_EQ(position->keyframes().count(200), 1u);
    const TLKeyframeData& bezier = position->keyframes().at(200);
    EXPECT_EQ(bezier.value, TLValue::fromArray({4, 6, 0}));
    // The overload with two points takes no option. It records 32 itself, which sets the key apart
    // from the 0 and 1 passed above.
    EXPECT_EQ(bezier.option, 32u);
    EXPECT_EQ(bezier.inTangent.x, 0.25);
    EXPECT_EQ(bezier.outTangent.y, 1.0);
    // The single position key moves the square: its corner now at (4, 6).
    EXPECT_EQ(pixel(0.0, 4, 6), kWhite);
    // The square started at (2, 2), so x = 3 was inside it and is now background. The key stands
    // at 200 ms yet already holds at 0, and 0 is also a time when the opacity keys leave the
    // square visible.
    EXPECT_EQ(pixel(0.0, 3, 6), kGrey);
}

TEST_F(TLCatchEditableTest, ValuesOfTheWrongKindAreRefusedAndTheStreamIsLeftAsItWas) {
    const std::string path = kSquareOpacityPath;
    ASSERT_TRUE(mEditable->addKeyframe(path, 0, TLValue::fromNumber(100), 0));
    ASSERT_TRUE(mEditable->addKeyframe(path, 500, TLValue::fromNumber(0), 1));
    // Taken before the refused calls, to be compared with a fresh read after them.
    const TLStreamData before = *mEditable->getStreamDataWithPath(path);

    // Opacity takes a single number, so a pair, a string and an empty array are all refused,
    // whether the call adds a key or changes one.
    EXPECT_FALSE(mEditable->addKeyframe(path, 300, TLValue::fromArray({1, 2}), 1));
    EXPECT_FALSE(mEditable->setKeyframe(path, 500, TLValue::fromString("half")));
    EXPECT_FALSE(mEditable->setKeyframe(path, 500, TLValue::fromArray({})));
    // The value is acceptable here. The call fails because setKeyframe changes only an existing
    // key, where addKeyframe would create one.
    EXPECT_FALSE(mEditable->setKeyframe(path, 300, TLValue::fromNumber(50))) << "no key at 300";
    EXPECT_FALSE(mEditable->setStreamDefaulValue(TLValue::fromArray({1, 2, 3}), path));
    // The reverse mismatch: position takes an array, so a lone number is refused.
    EXPECT_FALSE(mEditable->addKeyframe(kSquarePositionPath, 0, TLValue::fromNumber(3), 1));
    // The value fits an opacity stream, but the template has no layer main:9 and the path leads
    // nowhere.
    EXPECT_FALSE(mEditable->addKeyframe("main:9$$0:ADBE Transform Group$$0:ADBE Opacity", 0,
                                        TLValue::fromNumber(3), 1));
    const TLStreamData after = *mEditable->getStreamDataWithPath(path);
    // Still two keys, so the refused add at 300 left nothing behind.
    ASSERT_EQ(after.keyframes().size(), before.keyframes().size());
    EXPECT_EQ(after.keyframes().at(500).value, before.keyframes().at(500).value);
    EXPECT_EQ(after.defaultValue(), before.defaultValue());
    EXPECT_FALSE(mEditable->addKeyframe(path, 300, TLValue::fromArray({1, 2}), 1));
    EXPECT_EQ(mEditable->getStreamDataWithPath(path)->keyframes().count(300), 0u);

    // The hold key gives the plain progress: a quarter of the way from 0 to 500 ms.
    ASSERT_TRUE(mEditable->setKeyframe(path, 500, TLValue::fromNumber(50)));
    // The ratio measures time only, and a and b are the values of the keys on either side. b is 50
    // rather than 0, which shows that setKeyframe took effect.
    const auto ratio = mEditable->keyframeInterpolateRatio(path, 125);
    ASSERT_TRUE(ratio);
    EXPECT_FLOAT_EQ(ratio->ratio, 0.25f);
    EXPECT_EQ(ratio->a, TLValue::fromNumber(100));
    EXPECT_EQ(ratio->b, TLValue::fromNumber(50));

    // Removing and clearing are checked by reading the stream again. After the clear the stream
    // still exists with no keys, unlike the two paths below, which give no stream at all: one
    // stops at a group, the other names an absent layer.
    mEditable->removeKeyframe(path, 0);
    EXPECT_EQ(mEditable->getStreamDataWithPath(path)->keyframes().size(), 1u);
    mEditable->clearKeyFrames(path);
    EXPECT_TRUE(mEditable->getStreamDataWithPath(path)->keyframes().empty());
    EXPECT_FALSE(mEditable->getStreamDataWithPath("main:2$$0:ADBE Transform Group"));
    EXPECT_FALSE(mEditable->getStreamDataWithPath("main:9$$0:ADBE Transform Group$$0:x"));
}

TEST_F(TLCatchEditableTest, HitsLayersAndSwitches) {
    ASSERT_TRUE(mFrame->writePng(0.0, mFiles.path("frame.png")));
    // The square covers 2 to 10 on both axes, so (5, 5) meets it and the background, listed in
    // that order: main:1, then main:2. (15, 15) meets the background alone.
    EXPECT_EQ(keys(mEditable->hitPointAVLayer(5, 5)),
              (std::vector<std::string>{"main:1", "main:2"}));
    EXPECT_EQ(keys(mEditable->hitPointAVLayer(15, 15)), std::vector<std::string>{"main:1"});
    const auto streams = mEditable->searchStreamPathForHitPoint(5, 5);
    // The background is hit too but has no editable stream, so it gets no entry.
    ASSERT_EQ(streams.size(), 1u);
    // Once from the top level and once from the group "g" that also holds it.
    EXPECT_EQ(streams.at("main:2"),
              (std::vector<std::string>{kSquareOpacityPath, kSquareOpacityPath}));

    const std::optional<TLCatchLayerProperty> square = mEditable->getLayerProperty("main:2");
    ASSERT_TRUE(square);
    EXPECT_EQ(square->type, 4u);
    EXPECT_EQ(square->size.x, 8.0);
    EXPECT_EQ(square->color, (std::vector<float>{1, 1, 1, 1}));
    EXPECT_EQ(square->transform.tx, 2.0);
    EXPECT_EQ(square->transform.ty, 2.0);
    ASSERT_EQ(square->multiVertexs.size(), 1u);
    // Corner 2 is the one opposite the origin: the offset 2 plus the size 8 gives 10 on each axis.
    EXPECT_EQ(square->multiVertexs[0][2].x, 10.0);
    EXPECT_EQ(square->multiVertexs[0][2].y, 10.0);
    EXPECT_FALSE(mEditable->getLayerProperty("main:9"));

    // The old entry shows both outcomes: a refused call leaves the list alone, a successful one
    // replaces its contents instead of appending.
    std::vector<std::string> paths{"old"};
    EXPECT_FALSE(mEditable->getLayerEditableStream("main:9", paths));
    EXPECT_EQ(paths, std::vector<std::string>{"old"});
    EXPECT_TRUE(mEditable->getLayerEditableStream("main:2", paths));
    // Listed once here, although the hit search above gives the same path twice.
    EXPECT_EQ(paths, std::vector<std::string>{kSquareOpacityPath});

    std::vector<TLCatchLayerMatrix> matrices;
    TLRect rect;
    ASSERT_TRUE(mEditable->getLayerMatrices("main:2", "", matrices, rect));
    ASSERT_EQ(matrices.size(), 1u);
    EXPECT_EQ(matrices[0].matrix.size(), 16u);
    // The rectangle is the layer's own, 8 wide, while compSize is that of the 20 wide composition
    // holding it.
    EXPECT_EQ(rect.width, 8.0);
    EXPECT_EQ(matrices[0].compSize.x, 20.0);

    // Switching the layer off takes it out of both the picture and the hit test. pixel draws a new
    // frame before the hit test is repeated.
    ASSERT_TRUE(mEditable->setLayerEnabled("main:2", false));
    EXPECT_EQ(pixel(0.0, 5, 5), kGrey);
    EXPECT_EQ(keys(mEditable->hitPointAVLayer(5, 5)), std::vector<std::string>{"main:1"});
    EXPECT_FALSE(mEditable->setLayerEnabled("main:9", true));

    // The handle's own layer access reaches the same layer.
    std::optional<std::vector<TLTemplate::CompHandle>> none = mHandle->getCompsForUIKey("none");
    // On a bound handle an unknown key gives a present but empty list. A missing list means the
    // handle is unbound, as the last check of UnboundAccessRefusesEverything shows.
    ASSERT_TRUE(none);
    EXPECT_TRUE(none->empty());
}

TEST_F(TLCatchEditableTest, EditableTreeCutsItsCycle) {
    const auto members = mEditable->getEditablePropertys();
    ASSERT_EQ(members.size(), 2u);
    // The cast gives null for a member of the other kind, so the assertion checks the kind before
    // the pointer is used.
    auto opacity = std::dynamic_pointer_cast<TLEditableProp>(members[0]);
    ASSERT_TRUE(opacity);
    EXPECT_EQ(opacity->streamPath(), kSquareOpacityPath);
    EXPECT_EQ(opacity->defaultValue(), TLValue::fromNumber(100));
    auto loop = std::dynamic_pointer_cast<TLEditableGroup>(members[1]);
    ASSERT_TRUE(loop);
    // g holds h and op; h would hold g again, which is cut.
    ASSERT_EQ(loop->editableMembers().size(), 2u);
    auto inner = std::dynamic_pointer_cast<TLEditableGroup>(loop->editableMembers()[0]);
    ASSERT_TRUE(inner);
    EXPECT_EQ(inner->memberId(), "h");
    // g was the only member of h, so cutting it leaves h empty but present.
    EXPECT_TRUE(inner->editableMembers().empty());
    // Only a group inside itself is cut. The opacity property stays here although it also stands
    // at the top level.
    EXPECT_EQ(loop->editableMembers()[1]->memberId(), "op");
}

TEST_F(TLCatchEditableTest, UnboundAccessRefusesEverything) {
    // Built on no handle at all, so each call has to notice that by itself: queries come back
    // empty, edits return false.
    TLCatchEditable none(nullptr);
    const std::string path = kSquareOpacityPath;
    EXPECT_TRUE(none.getEditablePropertys().empty());
    EXPECT_TRUE(none.getReplaceStreams().empty());
    EXPECT_TRUE(none.getStreamsOfLayerWithUIKey("x").empty());
    EXPECT_FALSE(none.getStreamDataWithPath(path));
    EXPECT_FALSE(none.setStreamDefaulValue(TLValue::fromNumber(1), path));
    EXPECT_FALSE(none.setKeyframesDifference(path, TLValue::fromNumber(1)));
    EXPECT_FALSE(none.addKeyframe(path, 0, TLValue::fromNumber(1), 1));
    EXPECT_FALSE(none.addKeyframe(path, 0, TLValue::fromNumber(1), TLPoint{}, TLPoint{}));
    EXPECT_FALSE(none.setKeyframe(path, 0, TLValue::fromNumber(1)));
    EXPECT_FALSE(none.keyframeInterpolateRatio(path, 0));
    // These two report nothing, so the check is that they return normally.
    none.removeKeyframe(path, 0);
    none.clearKeyFrames(path);
    EXPECT_TRUE(none.searchStreamPathForHitPoint(1, 1).empty());
    EXPECT_TRUE(none.hitPointAVLayer(1, 1).empty());
    EXPECT_TRUE(none.getCurrentAVLayerProperty().empty());
    EXPECT_FALSE(none.getLayerProperty("main:2"));
    EXPECT_FALSE(none.setLayerEnabled("main:2", false));
    std::vector<std::string> paths{"kept"};
    EXPECT_FALSE(none.getLayerEditableStream("main:2", paths));
    EXPECT_EQ(paths, std::vector<std::string>{"kept"});
    std::vector<TLCatchLayerMatrix> matrices;
    TLRect rect{1, 2, 3, 4};
    EXPECT_FALSE(none.getLayerMatrices("main:2", "", matrices, rect));
    // The rectangle keeps the width it was given, so a refused call does not touch its output.
    EXPECT_EQ(rect.width, 3.0);

    // An unbound handle has no editing access and no watermarks.
    mHandle->clearRenderContext();
    EXPECT_FALSE(mHandle->catchEditable());
    EXPECT_EQ(mHandle->addWaterMark("x.png", TLPoint{}, TLPoint{1, 1}, 0, 0), "");
    EXPECT_FALSE(mHandle->getCompsForUIKey("x"));
}

TEST(TLStreamDataTest, ValuesCrossByTheStreamsType) {
    // One value offered to a stream of the given type. An expected kNoData means the conversion
    // refuses it.
    struct Case {
        TLValue value;
        unsigned type;
        int32_t expectedType;
    };
    // The stream's type decides, not the value: {1, 2} becomes a plain vector for 4, a spatial one
    // for 3 and is refused for 1. Nothing is coerced, so the string "7" is no number and 7 is no
    // string, and a colour needs all four parts. Nil is the exception and becomes a number.
    const std::vector<Case> cases = {
        {TLValue::fromArray({1, 2}), 4, PropertyValue::kVector2D},
        {TLValue::fromArray({1, 2}), 3, PropertyValue::kSpatial2D},
        {TLValue::fromArray({1, 2}), 1, PropertyValue::kNoData},
        {TLValue::fromArray({1, 2, 3}), 2, PropertyValue::kVector3D},
        {TLValue::fromNumber(4), 4, PropertyValue::kNoData},
        {TLValue::nil(), 5, PropertyValue::kNumber},
        {TLValue::fromString("7"), 5, PropertyValue::kNoData},
        {TLValue::fromNumber(7), 60, PropertyValue::kNoData},
        {TLValue::fromString("text"), 60, PropertyValue::kString},
        {TLValue::fromArray({0.25, 0.5, 0.75, 1}), 6, PropertyValue::kColor},
        {TLValue::fromArray({1, 2, 3}), 6, PropertyValue::kNoData},
        {TLValue::fromNumber(1), 12, PropertyValue::kNoData},
    };
    for (const Case& c : cases) {
        const PropertyValue value = TLStreamData::convertOCToPropertyValue(c.value, c.type);
        EXPECT_EQ(value.type(), c.expectedType) << "type " << c.type;
        // A refused value has nothing to convert back.
        if (value.type() == PropertyValue::kNoData) continue;
        // Back to the application the value reads as it was given (nil as 0).
        const TLValue back =
            TLStreamData::convertPropertyValueToOC(std::make_shared<PropertyValue>(value));
        EXPECT_EQ(back, c.value.isNil() ? TLValue::fromNumber(0) : c.value) << "type " << c.type;
    }
    EXPECT_TRUE(TLStreamData::convertPropertyValueToOC(nullptr).isNil());
}
