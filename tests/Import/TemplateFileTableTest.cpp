// The table of names the engine reads template files by: every name a reader makes from a given
// one (a sequence or sticker frame, a smaller variant, a variant of a frame) leads back to the
// given name, so that an application told which names a file answers to misses none; and a
// number the readers never write ("_03", eleven digits) leads nowhere.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "Render/Common/TemplateFileTable.h"

namespace {

using Tolvane::Core::TemplateFileTable;

bool reads(const std::string& file, const std::string& name) {
    const std::vector<std::string> names = TemplateFileTable::NamesReading(file);
    return std::find(names.begin(), names.end(), name) != names.end();
}

TEST(TemplateFileTable, EveryNameMadeFromAGivenOneLeadsBackToIt) {
    const struct {
        std::string made;
        std::string given;
    } cases[] = {
        {TemplateFileTable::SequenceFrame("seq.png", 0), "seq.png"},
        {TemplateFileTable::SequenceFrame("dir.v2/seq", 12), "seq"},
        {TemplateFileTable::StickerFrame("hat.png", 3), "hat.png"},
        {TemplateFileTable::StickerFrame("hat.v1.png", 2147483647), "hat.v1.png"},
        {TemplateFileTable::ResolutionVariant("clip.mp4", 0), "clip.mp4"},
        {TemplateFileTable::ResolutionVariant("clip", 2), "clip"},
        {TemplateFileTable::ResolutionVariant(TemplateFileTable::SequenceFrame("s.png", 7), 1),
         "s.png"},
        {"plain.png", "plain.png"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.made);
        const std::string file = c.made.substr(c.made.rfind('/') + 1);
        EXPECT_TRUE(reads(file, c.given));
    }
    EXPECT_EQ(TemplateFileTable::SequenceFrame("dir.v2/seq", 12), "dir.v2/seq_12");
    EXPECT_EQ(TemplateFileTable::ResolutionVariant("a.b/clip", 1), "a.b/clip_ze50");
    EXPECT_EQ(TemplateFileTable::ResolutionVariant("clip.mp4", 3), "clip.mp4");
    EXPECT_FALSE(reads("seq_03.png", "seq.png"));
    EXPECT_FALSE(reads("seq_12345678901.png", "seq.png"));
    EXPECT_FALSE(reads("clip_ze60.mp4", "clip.mp4"));
    const std::vector<std::string> fixed = TemplateFileTable::FixedFiles();
    EXPECT_NE(std::find(fixed.begin(), fixed.end(), "datas/animation.json"), fixed.end());
    EXPECT_NE(std::find(fixed.begin(), fixed.end(), "ze.json"), fixed.end());
}

}  // namespace
