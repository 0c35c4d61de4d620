/*
 * Reads small inline JSON templates through the reader factory and checks what the reader for
 * dynamic templates makes of them. The templates carry "type" 2, which selects that reader, and
 * the helper hands it back already cast. From there the checks follow the data: compositions
 * sorted into categories, layer sources resolved through assets to source compositions, and ui
 * keys matched to assets. The copy test calls the factory directly, because it has to pass user
 * files and then copy the reader.
 */
#include <gtest/gtest.h>

#include <string>

#include "Render/Import/ZE2/ZE2_ConfigUtils_Dynamic.h"

namespace {

using namespace Tolvane::Core;

ReaderOptions options(bool metadataOnly, bool prefix) {
    ReaderOptions options;
    options.metadataOnly = metadataOnly;
    options.prefixNames = prefix;
    return options;
}

// Narrows the factory's result to the dynamic reader. The result is null when the factory gave no
// reader or one of another kind, so callers have to check it before use or let the test crash.
std::unique_ptr<ZE2_ConfigUtils_Dynamic> read(const std::string& text, bool prefix = false,
                                              bool metadataOnly = false) {
    // options takes metadataOnly first, the reverse of the order here. Both are bool, so swapped
    // arguments would still compile.
    auto reader = ZE2_ConfigUtils::CreateConfigUtils(text, options(metadataOnly, prefix));
    auto* dynamic = dynamic_cast<ZE2_ConfigUtils_Dynamic*>(reader.get());
    if (!dynamic) return nullptr;
    // Ownership moves only after the cast has succeeded; until then the base pointer still
    // destroys a reader of another kind.
    reader.release();
    return std::unique_ptr<ZE2_ConfigUtils_Dynamic>(dynamic);
}

// Mixes valid entries with duplicates and wrongly typed ones, so that the rule for each category
// shows in the result.
TEST(ZE2Dynamic, CategoriesOffsetsAndFillType) {
    auto reader = read(R"({"type": 2, "duration": 77, "expand": 2,
        "offsets": {"seg_a": 12, "seg_b": {"style": 1}, "seg_a": 99},
        "entrance": [{"name": "first"}, {"name": "second"}],
        "segments": [{"name": "seg_a"}, {"name": "seg_b"}, 5],
        "exit": {"name": "outro"}, "others": {"name": "o"}, "sources": [{"name": "s"}, {"name": "s", "duration": 9}],
        "foreground": {"name": "fg"}, "background": "not a composition"})");
    ASSERT_TRUE(reader);
    EXPECT_FALSE(reader->isNormal());
    EXPECT_EQ(reader->fillType(), 2);
    ASSERT_TRUE(reader->entrance());
    EXPECT_EQ(reader->entrance()->name, "second");  // the last one read
    EXPECT_TRUE(reader->entrance()->isMain);
    // Three elements are given; the bare 5 is not a composition and is skipped without ending the
    // list.
    ASSERT_EQ(reader->segments().size(), 2u);
    EXPECT_EQ(reader->segments()[0]->startOffset, 12);  // the first member of a name stays
    EXPECT_EQ(reader->segments()[1]->startOffset, 0);   // an object without "time"
    EXPECT_EQ(reader->exit()->name, "outro");
    EXPECT_EQ(reader->otherComps().count("o"), 1u);
    // The second "s" has duration 9, so a 0 here proves that it did not replace the first.
    EXPECT_EQ(reader->sourceComps().at("s")->duration, 0);  // the first of a name stays
    EXPECT_TRUE(reader->foreground());
    EXPECT_FALSE(reader->background());
    EXPECT_EQ(reader->getFrameCount(), 77u);  // the root duration until files are distributed

    // A fractional "expand" is not rounded or cut to 2; the fill type stays 0.
    EXPECT_EQ(read(R"({"type": 2, "expand": 2.5})")->fillType(), 0);
    // The arguments mean no prefix and metadata only. The duration is still read, while "expand"
    // and the segments are left out.
    auto summary = read(R"({"type": 2, "duration": 40, "expand": 3, "segments": [{"name": "a"}]})",
                        false, true);
    EXPECT_EQ(summary->fillType(), 0);
    EXPECT_TRUE(summary->segments().empty());
    EXPECT_EQ(summary->getFrameCount(), 40u);
}

// The keys of "offsets" are written without the prefix while the segment's name gets one, so the
// two have to be matched all the same.
TEST(ZE2Dynamic, PrefixedOffsetsStillApply) {
    auto reader = read(
        R"({"type": 2, "offsets": {"seg_a": 12}, "segments": [{"name": "seg_a", "layers": [{"s": "k"}]}],
        "sources": [{"name": "src"}], "assets": [{"key": "k", "type": 3, "name": "src"}]})",
        true);
    const std::string p = reader->prefix();
    ASSERT_EQ(reader->segments().size(), 1u);
    EXPECT_EQ(reader->segments()[0]->name, p + "seg_a");
    EXPECT_EQ(reader->segments()[0]->startOffset, 12);
    // The layer's "s", the asset's key and name, and the source composition's name all need the
    // same prefix, or the chain from k to src would break and this list would be empty.
    EXPECT_EQ(reader->segments()[0]->replaceSources, (std::vector<std::string>{p + "k"}));
    EXPECT_EQ(reader->getMainCompName(), "");  // "main" is not prefixed for dynamic templates
}

// Assets are related to a source by a number after its ui key. "photo..2" and "photo.+3" count as
// 2 and 3, while x, tried as "photo.2x", "photo.2.1" and "photo.", gets no place. Both a1 and b1
// claim number 1 and the earlier layer wins.
TEST(ZE2Dynamic, RelatedAssetNumbering) {
    auto reader = read(R"({"type": 2,
        "segments": [{"name": "seg", "layers": [
            {"s": "k1", "ui_key": "photo"}, {"s": "k2", "ui_key": "photo"},
            {"s": "a1", "ui_key": "photo.1"}, {"s": "a2", "ui_key": "photo..2"}, {"s": "a3", "ui_key": "photo.+3"},
            {"s": "x", "ui_key": "photo.2x"}, {"s": "x", "ui_key": "photo.2.1"}, {"s": "x", "ui_key": "photo."},
            {"s": "b1", "ui_key": "photo.1"}, {"s": "a5", "ui_key": "photo.5"}]}],
        "sources": [{"name": "src1"}, {"name": "src2"}],
        "assets": [{"key": "k1", "type": 3, "name": "src1"}, {"key": "k2", "type": 3, "name": "src2"},
                   {"key": "a1", "type": 1}, {"key": "a2", "type": 1}, {"key": "a3", "type": 1},
                   {"key": "a5", "type": 1}, {"key": "b1", "type": 1}, {"key": "x", "type": 1}]})");
    const auto& seg = *reader->segments()[0];
    ASSERT_EQ(seg.replaceSources.size(), 2u);
    // One list for each replaceable source, here k1 and k2. They share a ui key, so their lists
    // hold the same assets.
    ASSERT_EQ(seg.relatedAssets.size(), 2u);
    for (const auto& related : seg.relatedAssets) {
        // Both sources carry the ui key "photo"; numbers 1 to 3 follow, 5 is past the gap.
        ASSERT_EQ(related.size(), 3u);
        EXPECT_EQ(related[0].key, "a1");
        EXPECT_EQ(related[1].key, "a2");
        EXPECT_EQ(related[2].key, "a3");
    }
}

// The ui keys sit on the layers, not on the asset, so a lookup goes from layer to "s" to asset. A
// result with sourceType 0 means nothing was found, as img itself has type 1.
TEST(ZE2Dynamic, AssetByUIKeySearchesPartsButNotSources) {
    auto reader = read(R"({"type": 2,
        "segments": [{"name": "seg", "layers": [{"s": "img", "ui_key": "seen"}]}],
        "sources": [{"name": "src", "layers": [{"s": "img", "ui_key": "hidden"}]}],
        "others": [{"name": "o", "layers": [{"s": "gone", "ui_key": "missing_asset"}]}],
        "assets": [{"key": "img", "type": 1, "name": "i.png"}]})");
    EXPECT_EQ(reader->getAssetByUIKey("seen").key, "img");
    EXPECT_EQ(reader->getAssetByUIKey("hidden").sourceType, 0);
    EXPECT_EQ(reader->getAssetByUIKey("missing_asset").sourceType, 0);
}

// Composition o contains itself and loop, and loop contains itself and o, so an unguarded walk
// would not end. The segment also shows o twice, yet k1 and k2 are listed once. k2 comes after the
// loop layer, which shows that the walk carries on once it returns from there.
TEST(ZE2Dynamic, NestedOthersAndSelfContainingCompositionsAreWalkedOnce) {
    auto reader = read(R"({"type": 2,
        "segments": [{"name": "seg", "layers": [{"s": "ko"}, {"s": "ko"}]}],
        "others": [{"name": "o", "layers": [{"s": "k1"}, {"s": "ko"}, {"s": "kloop"}, {"s": "k2"}]},
                   {"name": "loop", "layers": [{"s": "kloop"}, {"s": "ko"}]}],
        "sources": [{"name": "src1"}, {"name": "src2"}],
        "assets": [{"key": "ko", "type": 3, "name": "o"}, {"key": "kloop", "type": 3, "name": "loop"},
                   {"key": "k1", "type": 3, "name": "src1"}, {"key": "k2", "type": 3, "name": "src2"}]})");
    EXPECT_EQ(reader->segments()[0]->replaceSources, (std::vector<std::string>{"k1", "k2"}));
}

TEST(ZE2Dynamic, CopySharesRecordsAndKeepsTheDistribution) {
    auto reader = ZE2_ConfigUtils::CreateConfigUtils(R"({"type": 2,
        "segments": [{"name": "seg", "duration": 30, "layers": [{"s": "k"}]}],
        "sources": [{"name": "src"}], "assets": [{"key": "k", "type": 3, "name": "src"}]})",
                                                     [] {
                                                         ReaderOptions threeFiles;
                                                         threeFiles.userFiles =
                                                             std::vector<ZeReplaceableAssetInfo>(3);
                                                         return threeFiles;
                                                     }());
    // Three files and a 30 frame segment that takes one file each time give 3 * 30 = 90 frames.
    ASSERT_EQ(reader->getFrameCount(), 90u);
    auto copy = ZE2_ConfigUtils::CreateConfigUtils(*reader);
    EXPECT_FALSE(copy->isNormal());
    EXPECT_EQ(copy->getFrameCount(), 90u);
    EXPECT_EQ(dynamic_cast<ZE2_ConfigUtils_Dynamic&>(*copy).fileSlots().size(), 3u);
    // Compares pointers, not contents: the copy refers to the same segment object, so a change
    // made through one reader would show in the other.
    EXPECT_EQ(dynamic_cast<ZE2_ConfigUtils_Dynamic&>(*copy).segments()[0],
              dynamic_cast<ZE2_ConfigUtils_Dynamic&>(*reader).segments()[0]);
}

}  // namespace
