// TLTemplate::resolvedFiles: once a template is built, every file the engine resolved for it, by
// the path it opens it by, however the template composes the name; files of the folder that
// nothing reads are not among them.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "support/CodecScratch.h"
#include "support/GLTestContext.h"
#include "tolvane/TLTemplate.h"
#include "tolvane/TLTemplateFrame.h"

namespace {

using TolvaneTest::CodecScratch;
namespace fs = std::filesystem;

const std::string kPhoto = std::string(TOLVANE_EXAMPLES_DIR) + "/ze2-basic/assets/photo.png";

// A ZE2 template of 64 x 48 showing the image assets given as rows of "assets".
std::string ze2Template(const std::string& assets) {
    return R"({"config_v": 3, "type": 1, "main": "main", "fps": 10, "duration": 5,
        "size": [64, 48], "assets": [)" +
           assets + R"(],
        "comps": [{"name": "main", "id": 1, "fps": 10, "duration": 5, "size": [64, 48],
                   "layers": [{"l": 0, "f": 1, "a": 1, "s": "one", "r": [0, 0, 5]},
                              {"l": 0, "f": 1, "a": 2, "s": "two", "r": [0, 0, 5]}]}]})";
}

// A ZE1 template of 64 x 48 whose one layer shows assets/photo.png, moved by a data file.
const char kZe1[] = R"({"config_v": 2, "type": 1, "main": "main", "fps": 10, "duration": 5,
    "comps": [{"name": "main", "fps": 10, "duration": 5, "size": [64, 48],
               "layers": [{"type": 1, "uuid": "photo", "source": "image", "range": [0, 0, 5],
                           "transform": "move.json"}]}],
    "assets": [{"key": "image", "type": 1, "name": "photo.png", "size": [128, 96]}]})";

// A Bodymovin file of 64 x 48 whose image asset's name is split between "u" and "p".
const char kBodymovin[] = R"({"v": "5.7.4", "fr": 10, "ip": 0, "op": 5, "w": 64, "h": 48,
    "assets": [{"id": "image", "w": 128, "h": 96, "u": "images/ph", "p": "oto.png", "e": 0}],
    "layers": [{"ind": 1, "ty": 2, "refId": "image", "ip": 0, "op": 5, "st": 0,
                "ks": {"o": {"a": 0, "k": 100}, "p": {"a": 0, "k": [32, 24, 0]},
                       "a": {"a": 0, "k": [64, 48, 0]}, "s": {"a": 0, "k": [100, 100, 100]}}}]})";

class TLTemplateResolvedFilesTest : public TolvaneTest::GLTest {};

TEST_F(TLTemplateResolvedFilesTest, EveryFileTheTemplateLeadsToOnceBuilt) {
    const struct {
        const char* name;
        // Files written: text, or a copy of the photo when the text is empty.
        std::vector<std::pair<std::string, std::string>> files;
        std::vector<std::string> resolved;  // relative to the folder
        std::vector<std::string> unread;
    } cases[] = {
        {"Bodymovin u + p",
         {{"data.json", kBodymovin}, {"images/photo.png", ""}, {"images/oto.png", ""}},
         {"data.json", "images/photo.png"},
         {"images/oto.png"}},
        {"ZE2 asset folders, a sequence, variants and the music",
         {{"ze.json", ze2Template(
                          R"({"key": "one", "type": 1, "name": "sub/photo.png", "size": [128, 96]},
                  {"key": "two", "type": 1, "name": "seq.png", "size": [128, 96], "fps": 10,
                   "num": 2})")},
          {"music.aac", "not decoded here"},
          {"assets/sub/photo.png", ""},
          {"assets/sub/photo_ze50.png", ""},
          {"assets/seq_0.png", ""},
          {"assets/seq_1.png", ""},
          {"assets/seq_2.png", ""},
          {"assets/photo.png", ""}},
         {"ze.json", "music.aac", "assets/sub/photo.png", "assets/sub/photo_ze50.png",
          "assets/seq_0.png", "assets/seq_1.png"},
         {"assets/seq_2.png", "assets/photo.png"}},
        {"ZE1 data files",
         {{"config.json", kZe1},
          {"datas/move.json", R"([{"p": [32, 24, 0], "a": [64, 48, 0], "t": 1}])"},
          {"datas/other.json", "[]"},
          {"assets/photo.png", ""}},
         {"config.json", "datas/move.json", "assets/photo.png"},
         {"datas/other.json"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CodecScratch folder;
        for (const auto& [name, text] : c.files) {
            fs::create_directories(fs::path(folder.path(name)).parent_path());
            if (text.empty())
                fs::copy(kPhoto, folder.path(name));
            else
                folder.write(name, text);
        }
        std::shared_ptr<TLTemplate> handle =
            TLTemplate::create(folder.folder(), TLTemplate::kTypeRender);
        ASSERT_TRUE(handle->isVaild());
        std::shared_ptr<TLTemplateFrame> frame = TLTemplateFrame::create(handle);
        ASSERT_TRUE(handle->commit()) << frame->error();
        EXPECT_TRUE(handle->missingMedia().empty());
        const std::vector<std::string> resolved = handle->resolvedFiles();
        auto listed = [&](const std::string& name) {
            return std::count(resolved.begin(), resolved.end(), folder.path(name));
        };
        for (const std::string& name : c.resolved) EXPECT_EQ(listed(name), 1) << name;
        for (const std::string& name : c.unread) EXPECT_EQ(listed(name), 0) << name;
    }
}

}  // namespace
