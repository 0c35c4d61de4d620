// ZE1 text without a GPU: what the text description of a text asset ("text_anim" in "datas/")
// builds on its text layer (the style's Source Text document, per-frame texts, animators and
// their properties, range selectors), the text source under the asset's key, fixed texts, font
// file names kept inside the template, and texts without a description or without "document".
#include <gtest/gtest.h>
#include <rapidjson/document.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Render/Common/JsonAllocator.h"
#include "Render/Foundation/Properties/KeyframeData.h"
#include "Render/Foundation/Properties/KeyframeStream.h"
#include "Render/Foundation/Properties/NamedGroupStream.h"
#include "Render/Foundation/Properties/PropertyValue.h"
#include "Render/Import/Model/Config.h"
#include "Render/Import/TemplateOpener.h"
#include "Render/Import/ZE1/ZE1_LayerConstructor.h"
#include "Render/Import/ZE1/ZE1_TemplateConstructor.h"
#include "Render/Import/ZE1/ZE1_TextConstructor.h"
#include "Render/Sources/AVSource.h"
#include "Render/Sources/TextSourceProvider.h"
#include "Render/Text/Animators/BaseSelector.h"
#include "Render/Text/Animators/SelectorMixer.h"
#include "Render/Text/Animators/TextAnimator.h"
#include "Render/Text/Animators/TextAnimatorGroup.h"
#include "Render/Text/TextBuilder.h"
#include "Render/Text/TextDocument.h"
#include "Render/Tree/Compositions/RenderManager.h"
#include "Render/Tree/Layers/RenderTextLayer.h"
#include "support/TemplateFolder.h"

using namespace Tolvane::Core;
using TolvaneTest::TemplateFolder;

namespace {

// A 25 fps template: "main" (100 x 50) with the given layers; a text asset "words" whose
// description is datas/words.json (replaceable when ui is set) and a second text asset "other"
// that no layer shows.
std::string description(const std::string& layers, bool ui = false,
                        const std::string& textAnim = "words.json") {
    return R"({"config_v": 2, "type": 1, "version": "1.5.0", "main": "main", "fps": 25,
        "duration": 50,
        "comps": [{"name": "main", "fps": 25, "duration": 50, "size": [100, 50], "layers": [)" +
           layers + R"(]}],
        "assets": [
          {"key": "words", "type": 6, "name": "t", "size": [100, 50], "text_anim": ")" +
           textAnim + "\"" + (ui ? R"(, "ui": {"type": 3})" : "") + R"(},
          {"key": "other", "type": 6, "name": "u", "size": [10, 10], "text_anim": "words.json"}]})";
}

const char* kTextLayer = R"({"type": 9, "uuid": "t", "source": "words", "range": [0, 0, 50]})";

// A template folder with its description and its text description, built into a render
// manager without a GPU.
class TextTree {
public:
    TextTree(const std::string& config, const std::string& words,
             const std::vector<std::pair<std::string, std::string>>& files = {},
             bool packWords = false) {
        mFolder.write("config.json", config);
        if (!words.empty()) mFolder.write("datas/words.json", words);
        for (const auto& file : files) mFolder.write(file.first, file.second);
        if (packWords) {
            EXPECT_TRUE(mFolder.pack("datas/words.json", false));
        }
        OpenedTemplate opened = TemplateOpener::Open(mFolder.folder(), ReaderOptions());
        EXPECT_TRUE(opened.reader);
        config_ = std::make_unique<Config>(mFolder.folder(), opened.type, std::move(opened.reader));
        manager = std::make_unique<RenderManager>(config_.get(), false, 0u, -1);
        constructor = std::make_unique<ZE1_TemplateConstructor>(manager.get(), config_.get());
    }
    const TemplateFolder& folder() const { return mFolder; }

    // The text layer of uuid id on the main composition, or null.
    RenderTextLayer* text(const std::string& id = "t") const {
        for (RenderLayer* layer : manager->layers()) {
            if (layer->layerID() == id) return dynamic_cast<RenderTextLayer*>(layer);
        }
        return nullptr;
    }

    std::unique_ptr<Config> config_;
    std::unique_ptr<RenderManager> manager;
    std::unique_ptr<ZE1_TemplateConstructor> constructor;

private:
    TemplateFolder mFolder;
};

// The Source Text document of the layer without keyframes (its default).
TextDocument defaultDocument(RenderTextLayer* layer) {
    const std::shared_ptr<PropertyValue>& value =
        layer->provider()->sourceTextStream()->defaultValue();
    const TextDocument* document = value ? value->payload<TextDocument>() : nullptr;
    return document != nullptr ? *document : TextDocument();
}

// Key time in milliseconds to its document.
std::vector<std::pair<int64_t, TextDocument>> keyedDocuments(RenderTextLayer* layer) {
    std::vector<std::pair<int64_t, TextDocument>> documents;
    for (const auto& key : layer->provider()->sourceTextStream()->keyframes()) {
        const TextDocument* document = key.second->value()->payload<TextDocument>();
        documents.emplace_back(key.first, document != nullptr ? *document : TextDocument());
    }
    return documents;
}

std::vector<int64_t> keyTimes(const std::shared_ptr<KeyframeStream>& stream) {
    std::vector<int64_t> times;
    if (!stream) return times;
    for (const auto& key : stream->keyframes()) times.push_back(key.first);
    return times;
}

std::shared_ptr<KeyframeStream> keyframeStream(const std::shared_ptr<NamedGroupStream>& group,
                                               const std::string& matchName) {
    if (!group) return nullptr;
    if (auto found = std::dynamic_pointer_cast<KeyframeStream>(group->stream(matchName))) {
        return found;
    }
    auto advanced =
        std::dynamic_pointer_cast<NamedGroupStream>(group->stream("ADBE Text Range Advanced"));
    return advanced ? std::dynamic_pointer_cast<KeyframeStream>(advanced->stream(matchName))
                    : nullptr;
}

std::string capturedLog(const std::function<void()>& action) {
    testing::internal::CaptureStderr();
    testing::internal::CaptureStdout();
    action();
    return testing::internal::GetCapturedStdout() + testing::internal::GetCapturedStderr();
}

}  // namespace

// Without "document" the Source Text is the style's document: the text, size 48 and fill of
// "text_property", faux bold off although the style sets it, standard line spacing following
// "adapt"; the animator group's reference size is 48 and its name the "description".
TEST(ZE1TextConstructor, StyleWithoutDocumentBecomesTheSourceText) {
    TextTree tree(description(kTextLayer, true), R"({"description": "Title",
        "text_property": {"default": "Hello", "size": 48, "fill": "#FFFF0000",
                          "font_family": "DejaVu Sans Mono", "faux_bold": true, "adapt": true,
                          "character_space": 30}})");
    RenderTextLayer* layer = tree.text();
    ASSERT_NE(layer, nullptr);
    EXPECT_EQ(layer->provider()->sourceTextStream()->keyframeSize(), 0);
    const TextDocument document = defaultDocument(layer);
    EXPECT_EQ(document.content, "Hello");
    EXPECT_FLOAT_EQ(document.fontSize, 48.0f);
    EXPECT_EQ(document.fillColor, 0xFFFF0000u);
    EXPECT_EQ(document.fontFamily, "DejaVu Sans Mono");
    EXPECT_EQ(document.characterSpace, 30);
    EXPECT_FALSE(document.fauxBold);
    EXPECT_TRUE(document.adaptive);
    EXPECT_TRUE(document.standardLineSpace);
    const auto& group = layer->provider()->defaultAnimatorGroup();
    EXPECT_EQ(group->textSize(), 48);
    EXPECT_EQ(group->name(), "Title");
}

// Two entries at frames 0 and 25 give keys at 0 and 1000 ms with their own texts and the style
// of "text_property"; an entry without "index" lands on the previous frame and replaces its key;
// values that are not texts add nothing.
TEST(ZE1TextConstructor, DocumentKeysKeepTheirTextsAndTakeTheStyle) {
    TextTree tree(description(kTextLayer, true), R"({
        "text_property": {"default": "unused", "size": 30, "faux_italic": true},
        "document": {"value": [{"index": 0, "value": "one"}, {"index": 25, "value": "two"},
                               {"value": "three"}, {"index": 40, "value": 12},
                               {"index": 45}, "odd"]}})");
    RenderTextLayer* layer = tree.text();
    ASSERT_NE(layer, nullptr);
    const auto documents = keyedDocuments(layer);
    ASSERT_EQ(documents.size(), 2u);
    EXPECT_EQ(documents[0].first, 0);
    EXPECT_EQ(documents[0].second.content, "one");
    EXPECT_EQ(documents[1].first, 1000);
    EXPECT_EQ(documents[1].second.content, "three");
    for (const auto& keyed : documents) {
        EXPECT_FLOAT_EQ(keyed.second.fontSize, 30.0f);
        EXPECT_FALSE(keyed.second.fauxItalic);
    }
}

// Each animator member fills its streams with one key per frame from "index" (parent frames at
// 25 fps, 40 ms apart); "value2" wins over "value"; members of the wrong type make nothing.
TEST(ZE1TextConstructor, AnimatorMembersFillTheirStreams) {
    struct Case {
        const char* animator;
        const char* matchName;
        std::vector<int64_t> times;  // empty: the stream is not there
    };
    const Case cases[] = {
        {R"({"position": {"index": 10, "value": [[0, 0, 0], [0, 100, 0]]}})",
         "ADBE Text Position 3D",
         {400, 440}},
        {R"({"position": {"value": [[0, 0]], "value2": [[1, 1], [2, 2], [3, 3]]}})",
         "ADBE Text Position 3D",
         {0, 40, 80}},
        {R"({"anchor": {"value": [[1, 2, 3]]}})", "ADBE Text Anchor Point 3D", {0}},
        {R"({"scale": {"index": 2, "value": [[50, 50, 100]]}})", "ADBE Text Scale 3D", {80}},
        {R"({"rotate": {"value": [0, 90]}})", "ADBE Text Rotation", {0, 40}},
        {R"({"opacity": {"value": [0, 50, 100]}})", "ADBE Text Opacity", {0, 40, 80}},
        {R"({"skew": {"value": [10]}, "skew_axis": {"index": 1, "value": [45]}})",
         "ADBE Text Skew Axis",
         {40}},
        {R"({"text_fill": {"color": {"value": ["#FFFF0000", "#FF00FF00"]}}})",
         "ADBE Text Fill Color",
         {0, 40}},
        {R"({"text_stroke": {"hue": {"value": [10]}, "brightness": {"index": 3, "value": [5]}}})",
         "ADBE Text Stroke Hue",
         {0}},
        {R"({"text_stroke": {"hue": {"value": [10]}, "brightness": {"index": 3, "value": [5]}}})",
         "ADBE Text Stroke Brightness",
         {120}},
        {R"({"text_track": {"amount": {"value": [0, 20]}}})", "ADBE Text Tracking Amount", {0, 40}},
        {R"({"line_spacing": {"value": [[0, 10]]}})", "ADBE Text Line Spacing", {0}},
        {R"({"line_spacing": 4})", "ADBE Text Line Spacing", {}},
        {R"({"rotate": {"value": "fast"}})", "ADBE Text Rotation", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.animator);
        TextTree tree(description(kTextLayer, true),
                      std::string(R"({"text_property": {"default": "A"}, "animator": [)") +
                          c.animator + "]}");
        RenderTextLayer* layer = tree.text();
        ASSERT_NE(layer, nullptr);
        const auto& animators = layer->provider()->defaultAnimatorGroup()->animators();
        ASSERT_EQ(animators.size(), 1u);
        auto stream = keyframeStream(animators[0]->properties(), c.matchName);
        if (c.times.empty() && (!stream || stream->keyframeSize() == 0)) continue;
        ASSERT_NE(stream, nullptr);
        EXPECT_EQ(keyTimes(stream), c.times);
        EXPECT_TRUE(stream->enabled());
    }
}

// The values themselves: a position vector, a colour from its text, a number.
TEST(ZE1TextConstructor, AnimatorValuesTakeTheStreamsKinds) {
    TextTree tree(description(kTextLayer, true), R"({"text_property": {"default": "A"},
        "animator": [{"position": {"value": [[3, 4]]}, "opacity": {"value": [25]},
                      "text_fill": {"color": {"value": ["#FF00FF00"]}}}]})");
    RenderTextLayer* layer = tree.text();
    ASSERT_NE(layer, nullptr);
    const auto& properties =
        layer->provider()->defaultAnimatorGroup()->animators()[0]->properties();
    auto position = keyframeStream(properties, "ADBE Text Position 3D")->progress(0);
    ASSERT_TRUE(position);
    EXPECT_FLOAT_EQ(position->vec3().x, 3.0f);
    EXPECT_FLOAT_EQ(position->vec3().y, 4.0f);
    EXPECT_FLOAT_EQ(position->vec3().z, 0.0f);
    EXPECT_DOUBLE_EQ(keyframeStream(properties, "ADBE Text Opacity")->progress(0)->number(), 25.0);
    auto color = keyframeStream(properties, "ADBE Text Fill Color")->progress(0);
    ASSERT_TRUE(color);
    EXPECT_FLOAT_EQ(color->color().g, 1.0f);
    EXPECT_FLOAT_EQ(color->color().r, 0.0f);
}

// Range selectors: percentage units without options, index units with "unit" 2, options'
// settings and animated members; a selector of another type makes nothing.
TEST(ZE1TextConstructor, RangeSelectors) {
    struct Case {
        const char* selector;
        const char* matchName;  // null: no selector is made
        std::vector<int64_t> times;
    };
    const Case cases[] = {
        {R"({"type": 1, "start": {"value": [0, 50]}})", "ADBE Text Percent Start", {0, 40}},
        {R"({"type": 1, "options": {"unit": 2}, "start": {"value": [1]}})",
         "ADBE Text Index Start",
         {0}},
        {R"({"start": {"value": [1]}, "options": {"unit": 2}, "type": 1})",
         "ADBE Text Index Start",
         {0}},
        {R"({"type": 1, "end": {"index": 5, "value": [80]}})", "ADBE Text Percent End", {200}},
        {R"({"type": 1, "smoothness": {"value": [50]}})", "ADBE Text Selector Smoothness", {0}},
        {R"({"type": 1, "easeHigh": {"value": [50]}})", "ADBE Text Levels Max Ease", {0}},
        {R"({"type": 1, "easeLow": {"value": [50, 20]}})", "ADBE Text Levels Min Ease", {0, 40}},
        {R"({"type": 1, "options": {"amount": {"value": [100, 0]}}})",
         "ADBE Text Selector Max Amount",
         {0, 40}},
        {R"({"type": 1, "options": {"random_seed": {"index": 1, "value": [7]}}})",
         "ADBE Text Random Seed",
         {40}},
        {R"({"type": 2, "start": {"value": [1]}})", nullptr, {}},
        {R"({"type": "1"})", nullptr, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.selector);
        TextTree tree(description(kTextLayer, true),
                      std::string(R"({"text_property": {"default": "A"},
                          "animator": [{"selector": [)") +
                          c.selector + R"(], "opacity": {"value": [0]}}]})");
        RenderTextLayer* layer = tree.text();
        ASSERT_NE(layer, nullptr);
        const auto& animators = layer->provider()->defaultAnimatorGroup()->animators();
        ASSERT_EQ(animators.size(), 1u);
        const auto& selectors = animators[0]->selectorMixer()->selectors();
        if (c.matchName == nullptr) {
            EXPECT_TRUE(selectors.empty());
            continue;
        }
        ASSERT_EQ(selectors.size(), 1u);
        EXPECT_EQ(keyTimes(keyframeStream(selectors[0]->streamGroup(), c.matchName)), c.times);
    }

    // Settings of "options": basis, shape and randomness become the streams' values.
    TextTree tree(description(kTextLayer, true), R"({"text_property": {"default": "A"},
        "animator": [{"selector": [{"type": 1,
            "options": {"basis": 3, "shape": 4, "random": true}}]}]})");
    const auto& selector = tree.text()
                               ->provider()
                               ->defaultAnimatorGroup()
                               ->animators()[0]
                               ->selectorMixer()
                               ->selectors();
    ASSERT_EQ(selector.size(), 1u);
    const auto& group = selector[0]->streamGroup();
    EXPECT_DOUBLE_EQ(keyframeStream(group, "ADBE Text Range Type2")->progress(0)->number(), 3.0);
    EXPECT_DOUBLE_EQ(keyframeStream(group, "ADBE Text Range Shape")->progress(0)->number(), 4.0);
    EXPECT_DOUBLE_EQ(keyframeStream(group, "ADBE Text Randomize Order")->progress(0)->number(),
                     1.0);
}

// The text source is registered under the asset's key with the layer's provider, and the layer
// is bound to it; the source the layer had on its own is gone. A text asset that no layer shows
// gets no source.
TEST(ZE1TextConstructor, TheTextSourceTakesTheAssetsKey) {
    TextTree tree(description(kTextLayer, true), R"({"text_property": {"default": "A"}})");
    ASSERT_TRUE(tree.constructor->ok());
    RenderTextLayer* layer = tree.text();
    ASSERT_NE(layer, nullptr);
    AVSource* source = tree.manager->source("words");
    ASSERT_NE(source, nullptr);
    EXPECT_EQ(source->getTextProvider(), layer->provider());
    EXPECT_EQ(layer->layerSource(), source);
    EXPECT_EQ(tree.constructor->sources().count("words"), 1u);
    EXPECT_EQ(tree.manager->source("other"), nullptr);
    for (const auto& entry : tree.manager->allSources()) {
        if (entry.second->getTextProvider() == layer->provider()) {
            EXPECT_EQ(entry.first, "words");
        }
    }
}

// A text the user cannot replace (no "ui") becomes adaptive with standard line spacing off, in
// every keyframe; a replaceable one keeps the documents the description made.
TEST(ZE1TextConstructor, FixedTextsAreAdaptive) {
    const std::string words = R"({"text_property": {"default": "A", "adapt": false},
        "document": {"value": [{"index": 0, "value": "x"}, {"index": 5, "value": "y"}]}})";
    for (const bool ui : {false, true}) {
        SCOPED_TRACE(ui);
        TextTree tree(description(kTextLayer, ui), words);
        ASSERT_NE(tree.text(), nullptr);
        const auto documents = keyedDocuments(tree.text());
        ASSERT_EQ(documents.size(), 2u);
        for (const auto& keyed : documents) {
            EXPECT_EQ(keyed.second.adaptive, !ui);
            EXPECT_FALSE(keyed.second.standardLineSpace);
        }
    }
    TextTree plain(description(kTextLayer, false), R"({"text_property": {"default": "A"}})");
    ASSERT_NE(plain.text(), nullptr);
    EXPECT_TRUE(defaultDocument(plain.text()).adaptive);
    EXPECT_EQ(defaultDocument(plain.text()).content, "A");
}

// Font files named by the text are looked up inside the template folder; a name that leaves it
// is refused with a log line and the font is then found by its family name.
TEST(ZE1TextConstructor, FontFilesStayInsideTheTemplate) {
    struct Case {
        const char* style;
        bool inside;   // the font file is the template's fonts/f.ttf
        bool refused;  // a refusal is logged
    };
    const Case cases[] = {
        {R"("font_file": "fonts/f.ttf")", true, false},
        {R"("full_font_path": "fonts/f.ttf")", true, false},
        {R"("font_file": "../f.ttf")", false, true},
        {R"("font_file": "/etc/passwd")", false, true},
        {R"("font_file": "fonts/f.ttf", "full_font_path": "/usr/share/fonts/x.ttf")", false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.style);
        std::unique_ptr<TextTree> tree;
        const std::string log = capturedLog([&] {
            tree = std::make_unique<TextTree>(
                description(kTextLayer, true),
                std::string(R"({"text_property": {"default": "A", "font_family": "Sans", )") +
                    c.style + "}}",
                std::vector<std::pair<std::string, std::string>>{{"fonts/f.ttf", "not a font"}});
        });
        RenderTextLayer* layer = tree->text();
        ASSERT_NE(layer, nullptr);
        const std::string file = defaultDocument(layer).fontFile;
        EXPECT_EQ(file == tree->folder().path("fonts/f.ttf"), c.inside) << file;
        EXPECT_EQ(layer->provider()->getTextBuilder()->fontFile, file);
        if (!c.inside) {
            EXPECT_TRUE(file.empty()) << file;
        }
        EXPECT_EQ(log.find("Template file name refused") != std::string::npos, c.refused) << log;
        EXPECT_EQ(defaultDocument(layer).fontFamily, "Sans");
    }
}

// A text whose description is missing, refused or unreadable still gets its layer and source,
// with a warning; a packed description reads like a plain one.
TEST(ZE1TextConstructor, MissingOrPackedDescriptions) {
    struct Case {
        const char* textAnim;
        const char* words;
        bool described;
    };
    const Case cases[] = {
        {"absent.json", "", false},
        {"../words.json", "", false},
        {"words.json", "{not json", false},
        {"words.json", "[1, 2]", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.textAnim);
        std::unique_ptr<TextTree> tree;
        const std::string log = capturedLog([&] {
            tree = std::make_unique<TextTree>(description(kTextLayer, true, c.textAnim), c.words);
        });
        ASSERT_NE(tree->text(), nullptr);
        EXPECT_NE(tree->manager->source("words"), nullptr);
        EXPECT_NE(log.find("no text description"), std::string::npos) << log;
    }

    TextTree packed(description(kTextLayer, true), R"({"text_property": {"default": "packed"}})",
                    {}, true);
    ASSERT_NE(packed.text(), nullptr);
    EXPECT_EQ(defaultDocument(packed.text()).content, "packed");
}

// Two text layers showing one asset: the last one built receives the description and the source.
TEST(ZE1TextConstructor, TheLastLayerOfAnAssetTakesTheText) {
    TextTree tree(
        description(std::string(kTextLayer) +
                        R"(, {"type": 9, "uuid": "t2", "source": "words", "range": [0, 0, 50]})",
                    true),
        R"({"text_property": {"default": "A"}})");
    RenderTextLayer* first = tree.text("t");
    RenderTextLayer* second = tree.text("t2");
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(defaultDocument(second).content, "A");
    ASSERT_NE(tree.manager->source("words"), nullptr);
    EXPECT_EQ(tree.manager->source("words")->getTextProvider(), second->provider());
}

// A source layer whose source is a text asset is a text layer, whatever its text bit; with the
// adjustment bit it is flagged as an adjustment layer. The text bit on a layer showing no text
// asset makes an ordinary layer.
TEST(ZE1LayerConstructor, TextAssetsMakeTextLayers) {
    TextTree tree(description(""), "");
    struct Case {
        const char* json;
        bool text;
        bool adjustment;
    };
    const Case cases[] = {
        {R"({"type": 9, "source": "words"})", true, false},
        {R"({"type": 1, "source": "words"})", true, false},
        {R"({"type": 521, "source": "words"})", true, true},
        {R"({"type": 9, "source": "nowhere"})", false, false},
        {R"({"type": 9})", false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.json);
        JsonDocument doc;
        doc.Parse(c.json);
        std::unique_ptr<RenderLayer> layer(
            ZE1_LayerConstructor::ConstructLayer(tree.manager.get(), tree.config_.get(), doc));
        ASSERT_NE(layer, nullptr);
        auto* text = dynamic_cast<RenderTextLayer*>(layer.get());
        EXPECT_EQ(text != nullptr, c.text);
        EXPECT_EQ(layer->layerKind() == RenderLayer::kKindText, c.text);
        EXPECT_EQ((layer->layerFlags() & RenderLayer::kFlagAdjustment) != 0, c.adjustment);
        if (text != nullptr) {
            EXPECT_EQ(text->sourceID(), "words");
        }
    }
}
