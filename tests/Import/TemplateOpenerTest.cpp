/*
 * Checks how TemplateOpener turns a folder or a single file into a reader or a Config. For a
 * folder, the file name selects both the file and its format, a packed file is unpacked, and the
 * text must be UTF-8 before a reader is made; a single file is recognised by its JSON instead and
 * is not unpacked. The tests write short descriptions into a TemplateFolder, open them and compare
 * the type, path and reader that come back. Further tests cover the options passed on to the
 * reader, the UTF-8 check on its own, and the Config built from an opened folder.
 */
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "Render/Import/TemplateOpener.h"
#include "support/TemplateFolder.h"

namespace {

using namespace Tolvane::Core;
using TolvaneTest::TemplateFolder;

// The three sample texts carry different descriptions ("ze2", "ze1", "bm"), so the description a
// reader returns tells which text it really parsed.
const char* kZE2 = R"({"config_v": 3, "type": 1, "fps": 30, "main": "m", "description": "ze2",
    "comps": [{"name": "m", "duration": 60, "size": [8, 6]}]})";
const char* kZE1 = R"({"config_v": 2, "type": 1, "fps": 25, "main": "m", "description": "ze1",
    "comps": [{"name": "m", "duration": 50, "size": [4, 2]}]})";
// This format has no "description" member; the reader answers with "nm" instead.
const char* kBodymovin = R"({"v": "5.7", "fr": 24, "ip": 0, "op": 48, "w": 10, "h": 20, "nm": "bm",
    "layers": [], "assets": []})";

TEST(TemplateOpener, FindsUnpacksChecksAndPicksTheReader) {
    struct File {
        const char* name;
        std::string text;
        bool packed;
    };
    // The type and the reader are separate results. Text that is not UTF-8 still reports the type
    // and path of the file found, but has no reader. UTF-8 text that is broken JSON does get a
    // reader, one with an empty description.
    const struct {
        const char* label;
        std::vector<File> files;
        ConfigType type;   // what was found
        const char* file;  // the file read ("" for none)
        bool packed;
        bool reader;
        const char* description;  // the reader's description
    } cases[] = {
        {"plain ze.json", {{"ze.json", kZE2, false}}, ConfigTypeZE2, "ze.json", false, true, "ze2"},
        {"plain config.json",
         {{"config.json", kZE1, false}},
         ConfigTypeZE1,
         "config.json",
         false,
         true,
         "ze1"},
        {"plain data.json",
         {{"data.json", kBodymovin, false}},
         ConfigTypeBodymovin,
         "data.json",
         false,
         true,
         "bm"},
        {"packed ze.json", {{"ze.json", kZE2, true}}, ConfigTypeZE2, "ze.json", true, true, "ze2"},
        {"packed data.json",
         {{"data.json", kBodymovin, true}},
         ConfigTypeBodymovin,
         "data.json",
         true,
         true,
         "bm"},
        {"not UTF-8",
         {{"ze.json", "{\"description\": \"caf\xe9\"}", false}},
         ConfigTypeZE2,
         "ze.json",
         false,
         false,
         ""},
        {"not JSON",
         {{"config.json", "{\"config_v\":", false}},
         ConfigTypeZE1,
         "config.json",
         false,
         true,
         ""},
        {"none present", {{"other.json", kZE2, false}}, ConfigTypeNone, "", false, false, ""},
        // ze.json comes first, then config.json, then data.json, whatever the others hold.
        {"ze.json over the others",
         {{"data.json", kBodymovin, false}, {"config.json", kZE1, false}, {"ze.json", kZE2, false}},
         ConfigTypeZE2,
         "ze.json",
         false,
         true,
         "ze2"},
        {"config.json over data.json",
         {{"data.json", kBodymovin, false}, {"config.json", kZE1, true}},
         ConfigTypeZE1,
         "config.json",
         true,
         true,
         "ze1"},
        // The name decides the format: a first-generation text in ze.json is read as ZE2.
        {"name decides", {{"ze.json", kZE1, false}}, ConfigTypeZE2, "ze.json", false, true, "ze1"},
    };
    // A new folder for each row keeps the files of one case from being found in the next.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        TemplateFolder folder;
        for (const File& file : c.files) {
            folder.write(file.name, file.text);
            if (file.packed) {
                ASSERT_TRUE(folder.pack(file.name, false));
            }
        }
        OpenedTemplate opened = TemplateOpener::Open(folder.folder(), ReaderOptions());
        EXPECT_EQ(opened.type, c.type);
        // A row without a file expects an empty path, not the path of the folder itself.
        EXPECT_EQ(opened.path, std::string(c.file).empty() ? std::string() : folder.path(c.file));
        EXPECT_EQ(opened.packed, c.packed);
        ASSERT_EQ(opened.reader != nullptr, c.reader);
        if (opened.reader) {
            EXPECT_EQ(opened.reader->getDescription(), c.description);
        }
    }
}

TEST(TemplateOpener, ATrailingSlashFindsTheSameFile) {
    TemplateFolder folder;
    folder.write("config.json", kZE1);
    // The paths are compared as text, so the extra slash must not show up in the result.
    EXPECT_EQ(TemplateOpener::Open(folder.folder() + "/", ReaderOptions()).path,
              folder.path("config.json"));
}

TEST(TemplateOpener, OptionsReachTheReader) {
    TemplateFolder folder;
    folder.write("ze.json", R"({"config_v": 3, "type": 2, "fps": 10,
        "segments": [{"name": "seg", "duration": 10, "layers": [{"s": "k"}]}],
        "sources": [{"name": "src"}], "assets": [{"key": "k", "type": 3, "name": "src"}]})");
    ReaderOptions files;
    // Three blank files fill the 10-frame segment three times: 3 * 10 = 30 frames.
    files.userFiles = TemplateOpener::BlankUserFiles(3);
    EXPECT_EQ(TemplateOpener::Open(folder.folder(), files).reader->getFrameCount(), 30u);
    ReaderOptions replacement;
    replacement.replaceJson = R"([{"main_file": "a.jpg"}, {"main_file": "b.jpg"}])";
    // Two entries in the JSON stand for two files, hence 2 * 10 = 20 frames.
    EXPECT_EQ(TemplateOpener::Open(folder.folder(), replacement).reader->getFrameCount(), 20u);
    // Text that does not parse counts as no files at all: the reader still exists and reports zero
    // frames.
    replacement.replaceJson = "not json";
    EXPECT_EQ(TemplateOpener::Open(folder.folder(), replacement).reader->getFrameCount(), 0u);
    ReaderOptions prefixed;
    prefixed.prefixNames = true;
    auto reader = TemplateOpener::Open(folder.folder(), prefixed).reader;
    // Including the quotes in the search pins the whole name: the prefix must follow the opening
    // quote directly and "seg" must end the string.
    EXPECT_NE(reader->configContent().find("\"" + reader->prefix() + "seg\""), std::string::npos);
}

TEST(TemplateOpener, ASingleFileIsPlainTextRecognisedByItsJson) {
    TemplateFolder folder;
    // The name is none of the three a folder is searched for, so the format can only come from the
    // text.
    const std::string ze1 = folder.write("any.json", kZE1);
    OpenedTemplate opened = TemplateOpener::OpenFile(ze1, ReaderOptions());
    EXPECT_EQ(opened.type, ConfigTypeZE1);
    ASSERT_TRUE(opened.reader);
    EXPECT_EQ(opened.reader->getDescription(), "ze1");
    folder.write("packed.json", kZE2);
    ASSERT_TRUE(folder.pack("packed.json", false));
    // The same packed text would open through its folder under the name ze.json; given as a single
    // file it yields no reader, just like a path that does not exist.
    EXPECT_FALSE(TemplateOpener::OpenFile(folder.path("packed.json"), ReaderOptions()).reader);
    EXPECT_FALSE(TemplateOpener::OpenFile(folder.path("missing.json"), ReaderOptions()).reader);
}

TEST(TemplateOpener, Utf8Check) {
    // The refused rows cover the ways a sequence can be wrong although its bytes look plausible.
    // C0 AF would decode to 2F, a slash that must be written as one byte; ED A0 80 would give
    // U+D800, and F4 90 80 80 would give U+110000, one past the last code point. Empty text
    // passes.
    const std::pair<std::string, bool> cases[] = {
        {"", true},
        {"plain ascii", true},
        {"caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x98\x80", true},  // e acute, euro sign, an emoji
        {"caf\xe9", false},                                   // Latin-1
        {"\xc3", false},                                      // cut off
        {"\xc0\xaf", false},                                  // overlong "/"
        {"\xed\xa0\x80", false},                              // a surrogate
        {"\xf4\x90\x80\x80", false},                          // past U+10FFFF
        {"\x80", false},                                      // a lone continuation byte
    };
    for (const auto& [text, utf8] : cases) {
        SCOPED_TRACE(text);
        EXPECT_EQ(TemplateOpener::IsUtf8(text), utf8);
    }
}

TEST(TemplateOpener, ConfigsComeThroughTheOpener) {
    TemplateFolder folder;
    folder.write("data.json", kBodymovin);
    folder.write("ze.json",
                 R"({"config_v": 3, "type": 1, "fps": 30, "main": "m", "interpolate_key": false,
        "comps": [{"name": "m", "duration": 60, "size": [8, 6]}]})");
    // The packed ze.json must win over the plain data.json beside it: being packed does not change
    // the order of the names.
    ASSERT_TRUE(folder.pack("ze.json", true));
    Config config = TemplateOpener::OpenConfig(folder.folder());
    EXPECT_TRUE(config.isValid());
    EXPECT_EQ(config.configType(), ConfigTypeZE2);
    EXPECT_EQ(config.mainCompName(), config.prefix() + "m");  // names prefixed for the tree
    // The description's "interpolate_key": false arrives here inverted, as holdKeyframes() being
    // true.
    EXPECT_TRUE(config.holdKeyframes());
    // A copy has to keep the same prefix, because the composition names in the config already
    // contain it; with a new one the main composition's name would no longer match.
    Config copy(config);
    EXPECT_TRUE(copy.holdKeyframes());
    EXPECT_EQ(copy.prefix(), config.prefix());
    EXPECT_EQ(copy.mainCompWidth(), 8);
}

}  // namespace
