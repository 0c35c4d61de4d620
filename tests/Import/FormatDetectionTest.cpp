/*
 * Checks how template text is matched to a reader, and how that reader then gets its user files.
 * ReadText receives the JSON with options holding either blank files or a replacement description,
 * and kindOf turns the class of the returned reader into a value the table can compare. The later
 * tests use frame counts to show how many user files were laid out.
 */
#include <gtest/gtest.h>

#include <string>

#include "Render/Import/Bodymovin/BM_ConfigUtils.h"
#include "Render/Import/Model/ConfigUtils.h"
#include "Render/Import/TemplateOpener.h"
#include "Render/Import/ZE1/ZE1_ConfigUtils.h"
#include "Render/Import/ZE2/ZE2_ConfigUtils.h"

namespace {

using namespace Tolvane::Core;

enum class Kind { None, ZE1, ZE2, Bodymovin };

// The options of the detection forms: `count` blank user files, or the user files a replacement
// description lists.
ReaderOptions blankFiles(int64_t count) {
    // The replacement text is left at its default, so these options carry the files alone.
    ReaderOptions options;
    options.userFiles = TemplateOpener::BlankUserFiles(count);
    return options;
}

ReaderOptions replacement(const std::string& replaceJson) {
    ReaderOptions options;
    options.replaceJson = replaceJson;
    return options;
}

// Goes by the dynamic class of the reader and leaves ownership with the caller. A null reader and
// one of an unlisted class both give None.
Kind kindOf(const std::unique_ptr<ConfigUtils>& reader) {
    if (!reader) return Kind::None;
    if (dynamic_cast<BM_ConfigUtils*>(reader.get())) return Kind::Bodymovin;
    if (dynamic_cast<ZE1_ConfigUtils*>(reader.get())) return Kind::ZE1;
    if (dynamic_cast<ZE2_ConfigUtils*>(reader.get())) return Kind::ZE2;
    return Kind::None;
}

// "v" together with "fr" means Bodymovin, even beside a "config_v" or with a null "fr". Otherwise
// an integer "config_v" decides: 2 is ZE1 and 3 is ZE2, whatever the layers hold. Failing that, an
// integer "type" picks the list to look in, "comps" for 1 and "segments" for 2, and a layer there
// with a string "source" means ZE1, anything else ZE2. With neither number there is no reader.
TEST(FormatDetection, RecognisesTheFormatFromTheTextAlone) {
    const struct {
        const char* text;
        Kind kind;
    } cases[] = {
        {R"({"v": "5", "fr": 30, "config_v": 2})", Kind::Bodymovin},
        {R"({"v": "5", "fr": null})", Kind::Bodymovin},
        {R"({"config_v": 2, "type": 1, "comps": [{"layers": [{"s": "x"}]}]})", Kind::ZE1},
        {R"({"config_v": 3, "comps": [{"layers": [{"source": "x"}]}]})", Kind::ZE2},
        {R"({"type": 1, "comps": [{"layers": [{"source": "x"}]}]})", Kind::ZE1},
        {R"({"type": 1, "comps": [{"layers": [{"source": 5}]}]})", Kind::ZE2},
        {R"({"type": 1, "comps": [{"layers": [{}]}]})", Kind::ZE2},
        {R"({"type": 2, "comps": [{"layers": [{"source": "x"}]}]})", Kind::ZE2},
        {R"({"type": 2, "segments": [{"layers": [{"source": "x"}]}]})", Kind::ZE1},
        {R"({"config_v": "2", "type": 1, "comps": [{"layers": [{"source": 1}]}]})", Kind::ZE2},
        {R"({"config_v": "2"})", Kind::None},
        {R"({"type": "1"})", Kind::None},
        {R"({"v": "5"})", Kind::None},
        {R"([1])", Kind::None},
        {R"({"config_v": 2)", Kind::None},
        {"", Kind::None},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        // Each text is read with both kinds of options, since the user files must not sway the
        // choice of format.
        EXPECT_EQ(kindOf(TemplateOpener::ReadText(c.text, blankFiles(0))), c.kind);
        EXPECT_EQ(kindOf(TemplateOpener::ReadText(c.text, replacement("[]"))), c.kind);
    }
}

TEST(FormatDetection, ReadersBuiltByTheFactoriesAreNotPrefixed) {
    auto reader = TemplateOpener::ReadText(
        R"({"config_v": 3, "main": "m", "comps": [{"name": "m"}], "assets": [{"key": "k", "ui": {}}]})",
        blankFiles(0));
    // Stops the test before the first element is read from an empty list.
    ASSERT_EQ(reader->getReplaceableAsset().size(), 1u);
    EXPECT_EQ(reader->getReplaceableAsset()[0].key, "k");
    EXPECT_EQ(reader->getMainCompName(), "m");
}

TEST(FormatDetection, ReplacementFormReadsUserFilesOrNone) {
    const std::string text = R"({"config_v": 3, "type": 2,
        "segments": [{"name": "seg", "duration": 10, "layers": [{"s": "k"}]}],
        "sources": [{"name": "src"}], "assets": [{"key": "k", "type": 3, "name": "src"}]})";
    // The 10-frame segment is laid out once per user file. The entry without "main_file" does not
    // count, so two files give 2 * 10 = 20 frames.
    EXPECT_EQ(TemplateOpener::ReadText(
                  text, replacement(R"([{"main_file": "a.jpg"}, {"main_file": "b.jpg"}, {}])"))
                  ->getFrameCount(),
              20u);
    // An unreadable or empty description still yields a reader, one with no user files and so no
    // frames.
    EXPECT_EQ(TemplateOpener::ReadText(text, replacement("not json"))->getFrameCount(), 0u);
    EXPECT_EQ(TemplateOpener::ReadText(text, replacement(""))->getFrameCount(), 0u);
}

TEST(FormatDetection, TheCountFormHandsBlankRecords) {
    const std::string text = R"({"config_v": 3, "type": 2,
        "segments": [{"name": "seg", "duration": 10, "layers": [{"s": "k"}]}],
        "sources": [{"name": "src"}], "assets": [{"key": "k", "type": 3, "name": "src"}]})";
    // Blank records count as files although they name none: 3 * 10 = 30 frames.
    EXPECT_EQ(TemplateOpener::ReadText(text, blankFiles(3))->getFrameCount(), 30u);
}

}  // namespace
