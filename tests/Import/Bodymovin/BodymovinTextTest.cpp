// Bodymovin text layers read into the text source of a text layer: document keys, keyframed
// documents and their times, the fonts list, animators with their properties and range
// selectors, and the build step that runs once.
#include <gtest/gtest.h>

#include <rapidjson/document.h>

#include <memory>
#include <string>

#include "Render/Common/JsonAllocator.h"
#include "Render/Foundation/Properties/KeyframeData.h"
#include "Render/Foundation/Properties/KeyframeStream.h"
#include "Render/Foundation/Properties/NamedGroupStream.h"
#include "Render/Import/Bodymovin/ParseBMUtils.h"
#include "Render/Import/Bodymovin/ParseBodymovin.h"
#include "Render/Import/Model/Config.h"
#include "Render/Import/TemplateOpener.h"
#include "Render/Sources/TextSourceProvider.h"
#include "Render/Text/Animators/AnimateDocument.h"
#include "Render/Text/Animators/SelectorMixer.h"
#include "Render/Text/Animators/SelectorRange.h"
#include "Render/Text/Animators/TextAnimator.h"
#include "Render/Text/Animators/TextAnimatorGroup.h"
#include "Render/Text/TextDocument.h"
#include "Render/Tree/Compositions/RenderManager.h"
#include "Render/Tree/Layers/RenderTextLayer.h"
#include "support/TemplateFolder.h"

using namespace Tolvane::Core;
using TolvaneTest::TemplateFolder;

namespace {

// Parses into a default-constructed document, so a key that the parser passes over shows up as an
// untouched default. No fonts list takes part here, which is why these cases check only the font's
// name and never its family or file.
TextDocument documentFrom(const char* json) {
    JsonDocument doc;
    doc.Parse(json);
    TextDocument document;
    BMParseTextDocument(doc, document);
    return document;
}

TEST(BodymovinTextDocument, KeysFillTheirFields) {
    struct Case {
        const char* json;
        // A plain function pointer is enough because the lambdas capture nothing. Each row carries
        // its own checks, since every row looks at different fields.
        void (*check)(const TextDocument&);
    } cases[] = {
        {R"({"t": "one\rtwo", "s": 36, "fc": [1, 0, 0]})",
         [](const TextDocument& d) {
             // The JSON escape decodes to a lone carriage return, which becomes one newline. In
             // the next case a carriage return followed by a newline also gives a single newline,
             // not two.
             EXPECT_EQ(d.content, "one\ntwo");
             EXPECT_FLOAT_EQ(d.fontSize, 36.0f);
             // Colours are packed with alpha in the top byte, then red, green and blue. Three
             // components mean full alpha, so [1, 0, 0] gives FF, FF, 00, 00.
             EXPECT_EQ(d.fillColor, 0xFFFF0000u);
         }},
        {R"({"t": "a\r\nb", "f": "Mono-Bold", "j": 2, "sc": [0, 0, 1, 0.5], "sw": 3, "of": true})",
         [](const TextDocument& d) {
             EXPECT_EQ(d.content, "a\nb");
             EXPECT_EQ(d.fontName, "Mono-Bold");
             EXPECT_EQ(d.alignment, 2u);
             // Components are scaled to 255 and truncated, not rounded: an alpha of 0.5 gives
             // 127.5, stored as 0x7F. Changing to rounding would make it 0x80 and break this
             // check.
             EXPECT_EQ(d.strokeColor, 0x7F0000FFu);
             EXPECT_FLOAT_EQ(d.strokeWidth, 3.0f);
             EXPECT_EQ(d.strokeStyle, 0u);  // stroke over fill
         }},
        {R"({"tr": 25.7, "lh": -3.5, "of": false, "j": 5})",
         [](const TextDocument& d) {
             // Fractions are cut toward zero: 25.7 becomes 25, and -3.5 becomes -3, where rounding
             // down would give -4.
             EXPECT_EQ(d.characterSpace, 25);
             EXPECT_EQ(d.lineSpace, -3);
             EXPECT_EQ(d.strokeStyle, 1u);
             EXPECT_EQ(d.alignment, 2u);  // justified, last line centred
         }},
        {R"({"ps": [10.9, -20.2], "sz": [300.7, 100]})",
         [](const TextDocument& d) {
             // Box text needs both "ps" and "sz" as usable arrays. The position is signed and
             // keeps -20 from -20.2, while the size is unsigned.
             EXPECT_EQ(d.boxText, 1);
             EXPECT_EQ(d.boxX, 10);
             EXPECT_EQ(d.boxY, -20);
             EXPECT_EQ(d.boxWidth, 300u);
             EXPECT_EQ(d.boxHeight, 100u);
         }},
        // Only one of the two box arrays: point text.
        {R"({"ps": [10, 20]})", [](const TextDocument& d) { EXPECT_EQ(d.boxText, 0); }},
        {R"({"sz": [10, 20], "ps": [1]})", [](const TextDocument& d) { EXPECT_EQ(d.boxText, 0); }},
        // Wrong types and out-of-range values leave the defaults.
        {R"({"t": 5, "s": "big", "f": 1, "tr": "x", "j": 9, "fc": [1, 0], "sc": "red",
             "of": 1, "sw": [2]})",
         [](const TextDocument& d) {
             // Comparing whole documents also catches a refused key that changes some field this
             // row does not name. Note that "of" must be a real boolean, as the number 1 is
             // ignored.
             const TextDocument defaults;
             EXPECT_EQ(d, defaults);
         }},
        // Huge numbers are clamped, colours beyond 0..1 saturate, negative boxes are empty.
        {R"({"s": 1e300, "tr": -1e40, "fc": [2, -1, 0.5], "ps": [1e20, 0], "sz": [-5, 1e20]})",
         [](const TextDocument& d) {
             // 1e300 does not fit a float, whose largest finite value is about 3.4e38. The check
             // asks only for something above 1e38, not for an exact limit.
             EXPECT_GT(d.fontSize, 1e38f);
             EXPECT_EQ(d.characterSpace, INT32_MIN);
             // Each component is limited before packing: 2 becomes 1 (FF), -1 becomes 0 (00), and
             // 0.5 truncates to 7F.
             EXPECT_EQ(d.fillColor, 0xFFFF007Fu);
             EXPECT_EQ(d.boxX, INT32_MAX);
             // The size is unsigned, so -5 has to be limited to 0 before conversion; otherwise it
             // could turn into a huge width.
             EXPECT_EQ(d.boxWidth, 0u);
             EXPECT_EQ(d.boxHeight, UINT32_MAX);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.json);
        c.check(documentFrom(c.json));
    }
}

// A description with one text layer whose "t" is given, and a fonts list.
std::string description(const std::string& text, double start = 0,
                        const std::string& fonts = "[]") {
    // The text argument is pasted in unquoted, so callers can pass an object, an array or a quoted
    // string as "t". At 30 frames per second, key frame 30 lies 1000 ms into the composition. The
    // start is given in frames too.
    return R"({"v": "5.7.4", "fr": 30, "ip": 0, "op": 60, "w": 100, "h": 80, "assets": [],
        "fonts": {"list": )" +
           fonts + R"(}, "layers": [{"ind": 1, "ty": 5, "ip": 0, "op": 60, "st": )" +
           std::to_string(start) + R"(, "t": )" + text + "}]}";
}

// Tests call open() first and build() second, because the builder needs the manager and config
// that open() makes. Calling open() again replaces both, which lets one test loop over several
// files.
class BodymovinText : public ::testing::Test {
protected:
    bool open(const std::string& text) {
        mFolder.write("data.json", text);
        OpenedTemplate opened = TemplateOpener::Open(mFolder.folder() + "/", ReaderOptions());
        if (!opened.reader) return false;
        mConfig =
            std::make_unique<Config>(mFolder.folder() + "/", opened.type, std::move(opened.reader));
        mManager = std::make_unique<RenderManager>(mConfig.get(), false, 0u, -1);
        return mConfig->isValid();
    }
    // The provider of the text layer "1" after a build; null when there is none.
    TextSourceProvider* build() {
        // The builder does its work in the constructor and can go away on return, since the layers
        // are looked up in the manager. The returned pointer is borrowed from the layer, so fetch
        // it again after each open() and do not keep it.
        ParseBodymovin builder(mManager.get(), mConfig.get());
        if (!builder.ok()) return nullptr;
        auto* layer = dynamic_cast<RenderTextLayer*>(mManager->layer("1"));
        return layer != nullptr ? layer->provider().get() : nullptr;
    }
    static TextDocument defaultDocument(TextSourceProvider& provider) {
        const auto& value = provider.sourceTextStream()->defaultValue();
        const TextDocument* document = value ? value->payload<TextDocument>() : nullptr;
        // A fatal assertion cannot be used in a function that returns a value, so a missing
        // document is recorded as a failure and an empty one is returned to keep the test from
        // dereferencing null.
        EXPECT_NE(document, nullptr);
        return document != nullptr ? *document : TextDocument();
    }

    TemplateFolder mFolder;
    std::unique_ptr<Config> mConfig;
    // Declared after the config so that it is destroyed before it: the manager was given a raw
    // pointer to that config.
    std::unique_ptr<RenderManager> mManager;
};

TEST_F(BodymovinText, OneDocumentBecomesTheSourceTextWithItsFontRow) {
    ASSERT_TRUE(open(description(
        R"({"d": {"k": [{"t": 0, "s": {"t": "Hello\rworld", "s": 36, "fc": [1, 0, 0],
                                       "f": "Serif-Bold"}}]}})",
        0,
        R"([{"fName": "Serif-Bold", "fFamily": "Some Serif", "fStyle": "Bold",
            "fPath": "https://fonts.example.org/serif.css"}])")));
    TextSourceProvider* provider = build();
    ASSERT_NE(provider, nullptr);
    const std::shared_ptr<KeyframeStream>& stream = provider->sourceTextStream();
    EXPECT_TRUE(stream->enabled());
    // A list holding a single key sets the stream's default value and adds no keyframe.
    EXPECT_TRUE(stream->keyframes().empty());
    const TextDocument document = defaultDocument(*provider);
    EXPECT_EQ(document.content, "Hello\nworld");
    EXPECT_FLOAT_EQ(document.fontSize, 36.0f);
    EXPECT_EQ(document.fillColor, 0xFFFF0000u);
    // The row of the document's own font name gives family and style; a web address is no file.
    EXPECT_EQ(document.fontName, "Serif-Bold");
    EXPECT_EQ(document.fontFamily, "Some Serif");
    EXPECT_EQ(document.fontStyle, "Bold");
    EXPECT_EQ(document.fontFile, "");
}

TEST_F(BodymovinText, FontFilesResolveInsideTheTemplateFolder) {
    mFolder.write("fonts/a.ttf", "not really a font");
    struct Case {
        const char* path;
        bool inFolder;
    } cases[] = {{"fonts/a.ttf", true},
                 {"fonts/missing.ttf", false},
                 {"../a.ttf", false},
                 {"/etc/passwd", false},
                 {"data:font/ttf;base64,AAAA", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        // Every pass overwrites data.json in the same folder, while the font file written above
        // stays in place for all of them.
        ASSERT_TRUE(open(description(
            R"({"d": {"k": [{"t": 0, "s": {"t": "A", "f": "F"}}]}})", 0,
            std::string(R"([{"fName": "F", "fFamily": "Fam", "fPath": ")") + c.path + "\"}]")));
        TextSourceProvider* provider = build();
        ASSERT_NE(provider, nullptr);
        const TextDocument document = defaultDocument(*provider);
        // The family is taken from the row even when its path is refused, so a bad path costs only
        // the file.
        EXPECT_EQ(document.fontFamily, "Fam");
        if (c.inFolder) {
            EXPECT_EQ(document.fontFile, mFolder.folder() + "/fonts/a.ttf");
        } else {
            EXPECT_EQ(document.fontFile, "");
        }
    }
}

TEST_F(BodymovinText, AFontMissingFromTheListKeepsTheDefaultFont) {
    ASSERT_TRUE(open(description(R"({"d": {"k": [{"t": 0, "s": {"t": "A", "f": "Nowhere"}}]}})", 0,
                                 R"([{"fName": "Other", "fFamily": "Other Family"}])")));
    TextSourceProvider* provider = build();
    ASSERT_NE(provider, nullptr);
    const TextDocument document = defaultDocument(*provider);
    // The name is kept as the document wrote it even though no row matches. The other row's family
    // must not be used as a substitute.
    EXPECT_EQ(document.fontName, "Nowhere");
    EXPECT_EQ(document.fontFamily, "");
    EXPECT_EQ(document.fontFile, "");
}

TEST_F(BodymovinText, KeyedDocumentsAreLinearKeysInLayerTime) {
    // Only the first two elements are complete keys. The others lack a time, lack a document, or
    // are not objects, and each is skipped without stopping the rest.
    const std::string keys = R"({"d": {"k": [
        {"t": 0, "s": {"t": "one"}}, {"t": 30, "s": {"t": "two"}},
        {"s": {"t": "no time"}}, {"t": 40}, 7]}})";
    struct Case {
        double start;
        int64_t first;
        // Key times are composition frames, stored in milliseconds relative to the layer's start.
        // With a start of frame 15 (500 ms), frame 0 becomes -500 and frame 30 becomes 1000 - 500
        // = 500.
        int64_t second;
    } cases[] = {{0, 0, 1000}, {15, -500, 500}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.start);
        ASSERT_TRUE(open(description(keys, c.start)));
        TextSourceProvider* provider = build();
        ASSERT_NE(provider, nullptr);
        // Kept in a local so that the iterators from find() and end() belong to the same map.
        const KeyframeStream::KeyframeMap keyframes = provider->sourceTextStream()->keyframes();
        ASSERT_EQ(keyframes.size(), 2u);
        const auto first = keyframes.find(c.first);
        const auto second = keyframes.find(c.second);
        ASSERT_NE(first, keyframes.end());
        ASSERT_NE(second, keyframes.end());
        EXPECT_EQ(first->second->interpolatorType(), 1);
        EXPECT_EQ(first->second->value()->payload<TextDocument>()->content, "one");
        EXPECT_EQ(second->second->value()->payload<TextDocument>()->content, "two");
    }
}

TEST_F(BodymovinText, OneValidKeyOfSeveralIsAKeyframe) {
    struct Case {
        const char* keys;
        size_t keyframes;
        const char* content;  // the default's content
    } cases[] = {
        {R"([{"t": 0, "s": {"t": "only"}}, {"t": 5}])", 1, ""},
        {R"([{"t": 0}])", 0, ""},
        {R"([{"t": "0", "s": {"t": "x"}}])", 0, ""},
        {R"([])", 0, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.keys);
        ASSERT_TRUE(open(description(std::string(R"({"d": {"k": )") + c.keys + "}}")));
        TextSourceProvider* provider = build();
        ASSERT_NE(provider, nullptr);
        EXPECT_EQ(provider->sourceTextStream()->keyframes().size(), c.keyframes);
        EXPECT_EQ(defaultDocument(*provider).content, c.content);
    }
}

// The streams of an animator's properties and selector.
std::shared_ptr<KeyframeStream> propertyStream(const TextAnimator& animator, const char* name) {
    return std::dynamic_pointer_cast<KeyframeStream>(animator.properties()->stream(name));
}

// Looks at the first selector only. A stream is searched for in the selector's own group and then
// in its nested advanced group, so callers need not know which one holds it. Null means it is in
// neither.
std::shared_ptr<KeyframeStream> selectorStream(const TextAnimator& animator, const char* name) {
    if (animator.selectorMixer()->selectors().empty()) return nullptr;
    const auto& group = animator.selectorMixer()->selectors().front()->streamGroup();
    if (auto stream = group->getKeyframeStreamByMatchName(name)) return stream;
    auto advanced =
        std::dynamic_pointer_cast<NamedGroupStream>(group->stream("ADBE Text Range Advanced"));
    return advanced ? advanced->getKeyframeStreamByMatchName(name) : nullptr;
}

double numberOf(const std::shared_ptr<KeyframeStream>& stream) {
    // The fallback is a number no check expects, so a missing stream fails the comparison instead
    // of passing as a genuine 0 or crashing.
    return stream && stream->defaultValue() ? stream->defaultValue()->number() : -12345.0;
}

TEST_F(BodymovinText, AnimatorsGetTheirPropertiesAndSelectors) {
    // The same letters mean different things by level: the outer "s" is the selector and the outer
    // "a" the properties, while inside the selector "s" is the start and "a" the amount. The first
    // two animators list the outer keys in opposite order.
    ASSERT_TRUE(open(description(R"({"a": [
        {"s": {"r": 2, "s": {"a": 0, "k": 1}, "e": {"k": 3}, "b": 3, "sh": 2, "rn": 1,
               "xe": {"k": 40}, "a": {"k": 80}},
         "a": {"o": {"a": 0, "k": 0}, "bl": {"k": [5, 5]}}},
        {"a": {"fc": {"k": [0, 1, 0]}, "fo": {"k": 50}, "t": {"k": 20}, "sk": {"k": 10},
               "sa": {"k": 45}, "zz": {"k": 1}, "p": 7},
         "s": {"s": {"k": 25}, "rn": "yes"}},
        {"s": {"s": {"k": 10}}},
        {"a": {}},
        "not an animator", {}]})")));
    TextSourceProvider* provider = build();
    ASSERT_NE(provider, nullptr);
    const auto& animators = provider->defaultAnimatorGroup()->animators();
    // The animator with only a selector, the string and the empty object add nothing.
    ASSERT_EQ(animators.size(), 3u);

    const TextAnimator& first = *animators[0];
    EXPECT_TRUE(first.getAnimation(BaseAnimation::kOpacity));
    EXPECT_EQ(first.properties()->streamSize(), 1);  // "bl" adds nothing
    // An opacity of 0 is a real value here; a missing stream would read as -12345.
    EXPECT_DOUBLE_EQ(numberOf(propertyStream(first, "ADBE Text Opacity")), 0.0);
    ASSERT_EQ(first.selectorMixer()->selectors().size(), 1u);
    EXPECT_DOUBLE_EQ(numberOf(selectorStream(first, "ADBE Text Range Units")), 2.0);
    EXPECT_DOUBLE_EQ(numberOf(selectorStream(first, "ADBE Text Index Start")), 1.0);
    EXPECT_DOUBLE_EQ(numberOf(selectorStream(first, "ADBE Text Index End")), 3.0);
    // With "r" equal to 2 the start and end go to the index streams, so the percent start stays at
    // 0 although "s" is 1.
    EXPECT_DOUBLE_EQ(numberOf(selectorStream(first, "ADBE Text Percent Start")), 0.0);
    EXPECT_DOUBLE_EQ(numberOf(selectorStream(first, "ADBE Text Range Type2")), 3.0);
    EXPECT_DOUBLE_EQ(numberOf(selectorStream(first, "ADBE Text Range Shape")), 2.0);
    EXPECT_DOUBLE_EQ(numberOf(selectorStream(first, "ADBE Text Randomize Order")), 1.0);
    EXPECT_DOUBLE_EQ(numberOf(selectorStream(first, "ADBE Text Levels Max Ease")), 40.0);
    EXPECT_DOUBLE_EQ(numberOf(selectorStream(first, "ADBE Text Selector Max Amount")), 80.0);

    // One fill property holds colour and opacity; tracking and skew likewise share theirs.
    const TextAnimator& second = *animators[1];
    EXPECT_TRUE(second.getAnimation(BaseAnimation::kFillColor));
    EXPECT_TRUE(second.getAnimation(BaseAnimation::kTracking));
    EXPECT_TRUE(second.getAnimation(BaseAnimation::kSkew));
    // "p" is present but is a bare number instead of a property object, so no position animation
    // is made.
    EXPECT_FALSE(second.getAnimation(BaseAnimation::kPosition));
    const auto fill = propertyStream(second, "ADBE Text Fill Color");
    ASSERT_TRUE(fill);
    EXPECT_FLOAT_EQ(fill->defaultValue()->color().g, 1.0f);
    EXPECT_DOUBLE_EQ(numberOf(propertyStream(second, "ADBE Text Fill Opacity")), 50.0);
    EXPECT_DOUBLE_EQ(numberOf(propertyStream(second, "ADBE Text Tracking Amount")), 20.0);
    EXPECT_DOUBLE_EQ(numberOf(propertyStream(second, "ADBE Text Skew")), 10.0);
    EXPECT_DOUBLE_EQ(numberOf(propertyStream(second, "ADBE Text Skew Axis")), 45.0);
    // The selector listed after "a" is still the animator's; without "r" the range is percent.
    ASSERT_EQ(second.selectorMixer()->selectors().size(), 1u);
    EXPECT_DOUBLE_EQ(numberOf(selectorStream(second, "ADBE Text Percent Start")), 25.0);
    // "rn" holds a string, not a number, so the order stays unrandomized.
    EXPECT_DOUBLE_EQ(numberOf(selectorStream(second, "ADBE Text Randomize Order")), 0.0);

    const TextAnimator& third = *animators[2];
    // An empty "a" object still makes an animator, with neither properties nor selectors; having
    // "a" at all is what counts.
    EXPECT_EQ(third.properties()->streamSize(), 0);
    EXPECT_TRUE(third.selectorMixer()->selectors().empty());
}

TEST_F(BodymovinText, TextThatIsNoObjectLeavesTheLayerWithItsSource) {
    // The last text is an object, but its "d" is a number and its "a" an object where a list is
    // expected, so neither adds anything.
    for (const char* text : {"[1, 2]", "{}", "\"text\"", R"({"d": 5, "a": {"s": {}}})"}) {
        SCOPED_TRACE(text);
        ASSERT_TRUE(open(description(text)));
        TextSourceProvider* provider = build();
        ASSERT_NE(provider, nullptr);
        EXPECT_TRUE(provider->sourceTextStream()->keyframes().empty());
        EXPECT_EQ(defaultDocument(*provider).content, "");
        EXPECT_TRUE(provider->defaultAnimatorGroup()->animators().empty());
        auto* layer = dynamic_cast<RenderTextLayer*>(mManager->layer("1"));
        ASSERT_NE(layer, nullptr);
        EXPECT_FALSE(layer->sourceID().empty());
    }
}

TEST_F(BodymovinText, TheLayersAreBuiltOnce) {
    ASSERT_TRUE(open(description(R"({"d": {"k": [{"t": 0, "s": {"t": "A"}}]}})")));
    // The builder is made here instead of through build() because the test needs to call it again
    // after its constructor has already built the layers.
    ParseBodymovin builder(mManager.get(), mConfig.get());
    ASSERT_TRUE(builder.ok());
    const size_t layers = mManager->layerCount();
    // Pins the count to one first, so that the comparison below cannot pass with no layers built
    // at all.
    EXPECT_EQ(layers, 1u);
    EXPECT_FALSE(builder.loadJson(std::string()));
    EXPECT_EQ(mManager->layerCount(), layers);
}

}  // namespace
