// ZE2 template construction from a small folder: compositions, layers, solid and composition
// sources, duplicate names, a malformed size, refused presets, the animation overlay,
// order-independent transparency from the attribute settings and the dynamic categories.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "Render/Foundation/Properties/KeyframeStream.h"
#include "Render/Foundation/Properties/NamedGroupStream.h"
#include "Render/Foundation/Properties/PropertyValue.h"
#include "Render/Import/Model/Config.h"
#include "Render/Import/RenderContext.h"
#include "Render/Import/TemplateOpener.h"
#include "Render/Import/ZE2/ZE2_TemplateConstructor.h"
#include "Render/Sources/AVSource.h"
#include "Render/Tree/Compositions/RenderComp.h"
#include "Render/Tree/Compositions/RenderManager.h"
#include "Render/Tree/Dynamic/DynamicComp.h"
#include "Render/Tree/Dynamic/DynamicEntranceComp.h"
#include "Render/Tree/Dynamic/DynamicExitComp.h"
#include "Render/Tree/Dynamic/DynamicSegmentComp.h"
#include "Render/Tree/Dynamic/DynamicSourceComp.h"
#include "Render/Tree/Layers/RenderAVLayer.h"

using namespace Tolvane::Core;
namespace fs = std::filesystem;

namespace {

// Gives a test its own folder on disk, removed again when the object goes out of scope. The tests
// declare it first, so it outlives the config, manager and constructor built from its files.
class TemplateFolder {
public:
    TemplateFolder() {
        // The object's address goes into the name, so two folders alive at once in one process get
        // different paths.
        mPath = fs::temp_directory_path() /
                ("ze2-construct-" + std::to_string(reinterpret_cast<uintptr_t>(this)));
        // write() creates no directories, so the subfolder for "datas/animation.json" has to exist
        // before a test writes into it.
        fs::create_directories(mPath / "datas");
    }
    ~TemplateFolder() {
        // With an error code, a failed removal is reported through the argument rather than thrown
        // as a filesystem error, which must not leave a destructor.
        std::error_code ignored;
        fs::remove_all(mPath, ignored);
    }
    void write(const std::string& name, const std::string& text) {
        // The stream is a temporary: it is flushed and closed at the end of this statement, so the
        // whole text is on disk before the opener reads it.
        std::ofstream(mPath / name) << text;
    }
    // Ends in a slash, so a file name can be appended directly.
    std::string path() const { return mPath.string() + "/"; }

private:
    fs::path mPath;
};

// Each odd entry serves one check: two compositions named "inner" that differ in id, size and
// layer count, a size with one element, a layer with "l" 7, and a preset that climbs out of the
// folder. The "pre" asset refers to a composition by its name, "inner", not by its id.
const char kTemplate[] = R"({"type": 1, "main": "main", "fps": 25, "duration": 50,
    "size": [200, 100], "interpolate_key": false,
    "assets": [
        {"key": "red", "type": 4, "name": "#FF0000", "size": [100, 50]},
        {"key": "pre", "type": 3, "name": "inner", "size": [40, 20]},
        {"key": "escape", "type": 1, "name": "x.png", "preset": ["../outside.png"]}
    ],
    "comps": [
        {"name": "inner", "id": 2, "fps": 25, "duration": 25, "size": [40, 20], "layers": [
            {"l": 0, "f": 0, "a": 1, "s": "red", "r": [0, 0, 1]}]},
        {"name": "inner", "id": 3, "size": [8, 8], "layers": []},
        {"name": "odd", "id": 4, "size": [10], "layers": []},
        {"name": "main", "id": 1, "fps": 25, "duration": 50, "size": [200, 100], "layers": [
            {"l": 0, "f": 0, "a": 5, "s": "red", "r": [0, 0, 2],
             "ss": {"m": "ADBE AV Layer", "g": 1, "gs": [{"m": "ADBE Transform Group", "g": 1,
                    "gs": [{"m": "ADBE Opacity", "g": 0, "t": 5, "v": 50}]}]}},
            {"l": 0, "f": 0, "a": 6, "s": "pre", "r": [0, 0, 2]},
            {"l": 7, "f": 0}
        ]}
    ]})";

// A path starts with the composition's "id" and the layer's "a": "1:5" is layer 5 of "main". No
// composition in kTemplate has the id 9, and the values 7 of that entry would be easy to recognise
// if they reached the layer.
const char kAnimation[] = R"([
    {"p": "1:5$$0:ADBE Transform Group$$0:ADBE Position",
     "k": [{"t": 0, "i": 1, "v": [0, 300, 0]}, {"t": 0.5, "i": 1, "v": [0, 200, 0]}]},
    {"p": "9:5$$0:ADBE Transform Group$$0:ADBE Position",
     "k": [{"t": 0, "i": 1, "v": [7, 7, 7]}]}
])";

// Gives null when the transform group is missing or the stream is not a keyframe stream. The layer
// itself must not be null.
std::shared_ptr<KeyframeStream> transformStream(RenderLayer* layer, const std::string& name) {
    auto group = std::dynamic_pointer_cast<NamedGroupStream>(
        layer->streamGroup()->stream("ADBE Transform Group"));
    return group ? std::dynamic_pointer_cast<KeyframeStream>(group->stream(name)) : nullptr;
}

}  // namespace

TEST(ZE2TemplateConstructor, BuildsCompositionsSourcesAndOverlay) {
    TemplateFolder folder;
    folder.write("ze.json", kTemplate);
    folder.write("datas/animation.json", kAnimation);
    OpenedTemplate opened = TemplateOpener::Open(folder.path(), ReaderOptions());
    ASSERT_TRUE(opened.reader);
    // The reader is moved into the config here, so it has to be checked before this line and not
    // used through opened after it.
    Config config(folder.path(), opened.type, std::move(opened.reader));
    ASSERT_TRUE(config.isValid());
    RenderManager manager(&config, false, 0u, -1);

    // The building happens inside this constructor, and ok() tells how it went. What follows reads
    // the results from both the manager and the constructor.
    ZE2_TemplateConstructor constructor(&manager, &config);
    ASSERT_TRUE(constructor.ok());

    // The main composition is the manager itself; the invalid layer kind is left out.
    ASSERT_EQ(manager.layers().size(), 2u);
    // Layers are looked up by their "a" number written as text, so 5 becomes "5".
    RenderLayer* solid = manager.layer("5");
    ASSERT_NE(solid, nullptr);
    // The opacity has a plain value and no keys, so it is read as the stream's default. It stays
    // in percent: "v" 50 comes back as 50.0, not 0.5.
    EXPECT_DOUBLE_EQ(transformStream(solid, "ADBE Opacity")->defaultValue()->number(), 50.0);

    // The first "inner" is built, the second skipped; a one-element size keeps the default.
    RenderComp* inner = manager.comp("inner");
    ASSERT_NE(inner, nullptr);
    // One layer and a width of 40 identify the first "inner"; the second has no layers and is 8
    // wide.
    EXPECT_EQ(inner->layers().size(), 1u);
    EXPECT_EQ(inner->compWidth(false), 40);
    // The skipped duplicate must not leave its id behind either.
    EXPECT_EQ(constructor.compIdNames().count(3), 0u);
    RenderComp* odd = manager.comp("odd");
    ASSERT_NE(odd, nullptr);
    EXPECT_NE(odd->compWidth(false), 10);

    // Sources: the red solid of 100 x 50 and the composition; the escaping preset is refused.
    ASSERT_EQ(constructor.sources().count("red"), 1u);
    AVSource* red = manager.source("red");
    ASSERT_NE(red, nullptr);
    EXPECT_EQ(red->width(false), 100);
    EXPECT_EQ(red->height(false), 50);
    // The colour is read as fractions of one: FF is 255, and 255 / 255 gives 1.0.
    EXPECT_FLOAT_EQ(red->sourceColor().r, 1.0f);
    EXPECT_FLOAT_EQ(red->sourceColor().g, 0.0f);
    ASSERT_NE(manager.source("pre"), nullptr);
    // The source must point at the very composition the manager returns for "inner", not at a copy
    // of it.
    EXPECT_EQ(manager.source("pre")->sourceComp(), inner);
    EXPECT_EQ(manager.source("escape"), nullptr);

    // The overlay: hold keys ("interpolate_key" false), y 300 before 0.5 s and 200 from it on;
    // the entry for an unknown composition id changes nothing.
    const auto position = transformStream(solid, "ADBE Position");
    ASSERT_TRUE(position);
    ASSERT_EQ(position->keyframeSize(), 2);
    // Key times are in seconds and progress() takes milliseconds, so 0.5 becomes 500. Linear
    // interpolation would give 300 - 100 * 499 / 500 = 200.2 at 499; exactly 300 shows that the
    // first key is held.
    EXPECT_FLOAT_EQ(position->progress(499)->vec3().y, 300.0f);
    EXPECT_FLOAT_EQ(position->progress(500)->vec3().y, 200.0f);
}

TEST(ZE2TemplateConstructor, RefusesUnparsableAndNullMainComposition) {
    TemplateFolder folder;
    folder.write("ze.json", kTemplate);
    OpenedTemplate opened = TemplateOpener::Open(folder.path(), ReaderOptions());
    ASSERT_TRUE(opened.reader);
    Config config(folder.path(), opened.type, std::move(opened.reader));
    RenderManager manager(&config, false, 0u, -1);
    // The third argument makes the compositions. This one returns null for whatever name it is
    // given, so the template is readable but its main composition cannot be made.
    ZE2_TemplateConstructor constructor(&manager, &config,
                                        [](RenderManager*, const std::string&) { return nullptr; });
    EXPECT_FALSE(constructor.ok());
    EXPECT_TRUE(manager.layers().empty());
    // The asset "red" is valid and needs no composition, yet a failed construction must not leave
    // its source in the manager.
    EXPECT_EQ(manager.source("red"), nullptr);
}

TEST(ZE2TemplateConstructor, OrderIndependentTransparencyFollowsAttributeBitOne) {
    // The low bit (value 1) switches it on; the value 2 alone does not.
    for (const int attr : {0, 1, 2, 3}) {
        // Each pass may get the same address, and so the same path, as the one before. That works
        // because the destructor has already removed the old folder.
        TemplateFolder folder;
        folder.write("ze.json", R"({"type": 1, "main": "main", "fps": 25, "duration": 50,
            "size": [20, 10], "settings": {"attr": )" +
                                    std::to_string(attr) + R"(},
            "comps": [{"name": "main", "id": 1, "layers": []},
                      {"name": "pre", "id": 2, "layers": []}]})");
        OpenedTemplate opened = TemplateOpener::Open(folder.path(), ReaderOptions());
        ASSERT_TRUE(opened.reader);
        Config config(folder.path(), opened.type, std::move(opened.reader));
        RenderManager manager(&config, false, 0u, -1);
        ZE2_TemplateConstructor constructor(&manager, &config);
        ASSERT_TRUE(constructor.ok());
        ASSERT_NE(manager.comp("pre"), nullptr);
        // For 0, 1, 2 and 3 the low bit is 0, 1, 0 and 1. The manager stands for "main"; the next
        // line checks that the setting also reaches a composition that is not the main one.
        EXPECT_EQ(manager.oitBlend(), (attr & 1) != 0) << attr;
        EXPECT_EQ(manager.comp("pre")->oitBlend(), (attr & 1) != 0) << attr;
    }
}

TEST(ZE2TemplateConstructor, SequenceNamesAndPresetsGoThroughTheResolver) {
    TemplateFolder folder;
    // The folder is created but no frames are put in it: the lists of files below are made from
    // "name" and "num" alone.
    fs::create_directories(fs::path(folder.path()) / "assets");
    folder.write("ze.json", R"({"type": 1, "main": "main", "fps": 25, "duration": 50,
        "size": [20, 10],
        "assets": [
            {"key": "plain", "type": 1, "name": "frames", "num": 2, "fps": 25, "size": [4, 4]},
            {"key": "dotted", "type": 1, "name": "up.png", "num": 2, "fps": 25, "size": [4, 4]},
            {"key": "escape", "type": 1, "name": "../x", "num": 2, "fps": 25, "size": [4, 4]},
            {"key": "absolute", "type": 1, "name": "a.png", "preset": ["/etc/passwd"]},
            {"key": "huge", "type": 1, "name": "h.png", "num": 2000000000, "size": [4, 4]}
        ],
        "comps": [{"name": "main", "id": 1, "layers": []}]})");
    OpenedTemplate opened = TemplateOpener::Open(folder.path(), ReaderOptions());
    ASSERT_TRUE(opened.reader);
    Config config(folder.path(), opened.type, std::move(opened.reader));
    RenderManager manager(&config, false, 0u, -1);
    ZE2_TemplateConstructor constructor(&manager, &config);
    // Refused assets do not fail the template; they are merely left without a source.
    ASSERT_TRUE(constructor.ok());
    // A name without "." is all base: frames_0 and frames_1 in the asset folder.
    AVSource* plain = manager.source("plain");
    ASSERT_NE(plain, nullptr);
    ASSERT_EQ(plain->imageSequenceFiles().size(), 2u);
    // Numbering starts at 0, so "num" 2 ends at 1. Just the file name is compared, since the
    // folder differs from run to run.
    EXPECT_EQ(fs::path(plain->imageSequenceFiles()[0]).filename(), "frames_0");
    EXPECT_EQ(fs::path(plain->imageSequenceFiles()[1]).filename(), "frames_1");
    AVSource* dotted = manager.source("dotted");
    ASSERT_NE(dotted, nullptr);
    ASSERT_EQ(dotted->imageSequenceFiles().size(), 2u);
    // With an extension the number goes before the dot: "up.png" at index 1 becomes "up_1.png".
    EXPECT_EQ(fs::path(dotted->imageSequenceFiles()[1]).filename(), "up_1.png");
    // Names leaving the folder, and absolute presets, are refused: no source.
    EXPECT_EQ(manager.source("escape"), nullptr);
    EXPECT_EQ(manager.source("absolute"), nullptr);
    // A sequence of two billion files is refused instead of listed.
    EXPECT_EQ(manager.source("huge"), nullptr);
}

// A category may be a list or a single object, and an offset a bare number or an object with
// "time" and "style". The rest are cases to be passed over: the segment 7 is not an object,
// "missing" names no composition, and the offset of "out" is a string.
const char kDynamic[] = R"({"type": 2, "main": "main", "fps": 25, "duration": 50,
    "size": [64, 32], "expand": 2,
    "sources": [{"name": "src1", "id": 11, "layers": []}, {"name": "src2", "layers": []}],
    "others": {"name": "other", "id": 12, "size": [8, 8], "layers": []},
    "entrance": [{"name": "in1"}, {"name": "in2"}],
    "exit": {"name": "out"},
    "foreground": {"name": "fg"}, "background": {"name": "bg"},
    "segments": [{"name": "seg", "id": 5, "duration": 40}, {"name": "seg", "id": 6}, 7,
                 {"name": "seg2"}],
    "offsets": {"seg": {"time": 12, "style": 1}, "in2": 4, "seg2": {"style": 1},
                "other": 9, "missing": 3, "out": "x"}})";

TEST(ZE2TemplateConstructor, DynamicCategoriesAndOffsets) {
    TemplateFolder folder;
    folder.write("ze.json", kDynamic);
    OpenedTemplate opened = TemplateOpener::Open(folder.path(), ReaderOptions());
    ASSERT_TRUE(opened.reader);
    Config config(folder.path(), opened.type, std::move(opened.reader));
    ASSERT_TRUE(config.isValid());
    // The context starts from this separate 16 x 16 config of the normal type, while the
    // constructor below reads the dynamic one.
    Config canvas(16, 16, 25.0, 50, "main", TemplateTypeNormal);
    RenderContext context(&canvas, false, 0u, -1);
    ASSERT_TRUE(context.valid());

    ZE2_TemplateConstructor constructor(&context, &config);
    ASSERT_TRUE(constructor.ok());
    // 64 x 32 instead of 16 x 16 shows that construction gives the context the template's size.
    EXPECT_EQ(context.compWidth(false), 64);
    EXPECT_EQ(context.compHeight(false), 32);

    ASSERT_EQ(constructor.dynamicSourceComps().size(), 2u);
    EXPECT_EQ(constructor.dynamicSourceComps()[0]->name(), "src1");
    // The fill type comes from "expand" at the top of the template, not from the source's own
    // entry.
    EXPECT_EQ(constructor.dynamicSourceComps()[0]->fillType(), 2u);
    ASSERT_NE(constructor.entranceComp(), nullptr);
    // Of several entrances the last one is kept here. Its offset is the bare number 4, taken as
    // the duration.
    EXPECT_EQ(constructor.entranceComp()->name(), "in2");
    EXPECT_EQ(constructor.entranceComp()->entranceDuration(), 4);
    ASSERT_NE(constructor.exitComp(), nullptr);
    // The offset "x" is not a number, so the duration stays 0.
    EXPECT_EQ(constructor.exitComp()->entranceDuration(), 0);
    ASSERT_NE(constructor.foregroundComp(), nullptr);
    EXPECT_EQ(constructor.foregroundComp()->dynamicElement(), kDynamicElementForeground);
    ASSERT_NE(constructor.backgroundComp(), nullptr);
    EXPECT_EQ(constructor.backgroundComp()->dynamicElement(), kDynamicElementBackground);

    // The second "seg" is skipped; "seg2" takes only a style.
    ASSERT_EQ(constructor.segmentComps().size(), 2u);
    DynamicSegmentComp* seg = constructor.segmentComps()[0];
    EXPECT_EQ(seg->name(), "seg");
    // "time" 12 becomes the duration and "style" 1 the style beneath.
    EXPECT_EQ(seg->entranceDuration(), 12);
    EXPECT_EQ(seg->getDynamicStyle(), kDynamicStyleBeneath);
    EXPECT_EQ(constructor.segmentComps()[1]->entranceDuration(), 0);
    EXPECT_EQ(constructor.segmentComps()[1]->getDynamicStyle(), kDynamicStyleBeneath);
    EXPECT_EQ(constructor.compIdNames().at(5), "seg");
    EXPECT_EQ(constructor.compIdNames().count(6), 0u);
    EXPECT_EQ(constructor.compIdNames().at(11), "src1");

    // "others" makes a plain composition that offsets leave alone.
    RenderComp* other = context.comp("other");
    ASSERT_NE(other, nullptr);
    EXPECT_FALSE(other->isDynamic());
    // Its own size is kept, not the template's 64 x 32.
    EXPECT_EQ(other->compWidth(false), 8);
    // Two sources, one other, two entrances, one exit, a foreground, a background and two segments
    // make ten; the main composition is not counted.
    EXPECT_EQ(constructor.comps().size(), 10u);  // both entrances are built
}

TEST(ZE2TemplateConstructor, AnUnknownFillTypeCoversTheFrameInEverySource) {
    std::string description = kDynamic;
    const size_t at = description.find("\"expand\": 2");
    // The search depends on the exact spacing in kDynamic. If that text is edited, the test stops
    // here instead of running with the description unchanged.
    ASSERT_NE(at, std::string::npos);
    // The text replaced is 11 characters long: 8 for the quoted key, then the colon, the space and
    // the digit.
    description.replace(at, 11, "\"expand\": 9");
    TemplateFolder folder;
    folder.write("ze.json", description);
    OpenedTemplate opened = TemplateOpener::Open(folder.path(), ReaderOptions());
    ASSERT_TRUE(opened.reader);
    Config config(folder.path(), opened.type, std::move(opened.reader));
    ASSERT_TRUE(config.isValid());
    Config canvas(16, 16, 25.0, 50, "main", TemplateTypeNormal);
    RenderContext context(&canvas, false, 0u, -1);
    ZE2_TemplateConstructor constructor(&context, &config);
    ASSERT_TRUE(constructor.ok());
    ASSERT_EQ(constructor.dynamicSourceComps().size(), 2u);
    for (DynamicSourceComp* source : constructor.dynamicSourceComps())
        EXPECT_EQ(source->fillType(), DynamicSourceComp::kFillCover);
}

TEST(ZE2TemplateConstructor, DynamicTemplateIntoAPlainManagerBuildsNothing) {
    TemplateFolder folder;
    folder.write("ze.json", kDynamic);
    OpenedTemplate opened = TemplateOpener::Open(folder.path(), ReaderOptions());
    ASSERT_TRUE(opened.reader);
    Config config(folder.path(), opened.type, std::move(opened.reader));
    // The target is a RenderManager, where the dynamic tests above pass a RenderContext; the
    // description is the same one that builds ten compositions there.
    RenderManager manager(&config, false, 0u, -1);
    ZE2_TemplateConstructor constructor(&manager, &config);
    EXPECT_FALSE(constructor.ok());
    // Nothing is built in part: even "other", a plain composition, must be absent.
    EXPECT_TRUE(constructor.comps().empty());
    EXPECT_EQ(manager.comp("seg"), nullptr);
    EXPECT_TRUE(constructor.segmentComps().empty());
}
