// The malformed zoo (tests/fixtures/ze2/malformed): templates with mistyped members, short
// arrays, names described twice, file names leaving the folder and times that do not fit. Each
// builds (skipping what is wrong) or fails cleanly, with and without a GL context, draws without
// harm when it built, and leaves its folder as it was.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "Render/GPU/GLTexture.h"
#include "Render/Import/Model/Config.h"
#include "Render/Import/RenderContext.h"
#include "Render/Import/TemplateOpener.h"
#include "Render/Sources/AVSource.h"
#include "Render/Tree/Compositions/RenderComp.h"
#include "support/GLTestContext.h"

using namespace Tolvane::Core;
using namespace TolvaneTest;
namespace fs = std::filesystem;

namespace {

struct ZooCase {
    const char* folder;
    bool builds;
    int mainLayers;  // -1: not checked
};

const ZooCase kZoo[] = {
    {"mistyped", true, 4},       {"short-arrays", true, 3}, {"duplicate-names", true, 3},
    {"parent-presets", true, 3}, {"huge-t", true, 3},       {"truncated", false, -1},
    {"array-root", false, -1},
};

std::string zooFolder(const char* name) {
    return std::string(TOLVANE_FIXTURES_DIR) + "/ze2/malformed/" + name + "/";
}

std::set<std::string> listing(const std::string& folder) {
    std::set<std::string> names;
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
        names.insert(entry.path().string());
    }
    return names;
}

std::unique_ptr<Config> open(const std::string& folder) {
    OpenedTemplate opened = TemplateOpener::Open(folder, ReaderOptions());
    return std::make_unique<Config>(folder, opened.type, std::move(opened.reader));
}

class ZE2MalformedZooTest : public GLTest {};

}  // namespace

TEST(ZE2MalformedZoo, BuildsOrFailsCleanlyWithoutGL) {
    for (const ZooCase& c : kZoo) {
        SCOPED_TRACE(c.folder);
        const std::string folder = zooFolder(c.folder);
        const std::set<std::string> before = listing(folder);
        {
            std::unique_ptr<Config> config = open(folder);
            RenderContext context(config.get(), false, 0u, -1);
            EXPECT_EQ(context.valid(), c.builds);
            if (c.mainLayers >= 0) {
                EXPECT_EQ(context.layers().size(), static_cast<size_t>(c.mainLayers));
            }
        }
        EXPECT_EQ(listing(folder), before);
    }
}

TEST(ZE2MalformedZoo, WhatIsWrongIsLeftOut) {
    // Only the first "pre" and the first "main" are built.
    std::unique_ptr<Config> config = open(zooFolder("duplicate-names"));
    RenderContext duplicates(config.get(), false, 0u, -1);
    ASSERT_TRUE(duplicates.valid());
    ASSERT_NE(duplicates.comp("pre"), nullptr);
    EXPECT_EQ(duplicates.comp("pre")->layers().size(), 1u);
    EXPECT_EQ(duplicates.compWidth(false), 20);

    // Every name leaving the folder is refused: no source, the layers stay empty.
    config = open(zooFolder("parent-presets"));
    RenderContext presets(config.get(), false, 0u, -1);
    ASSERT_TRUE(presets.valid());
    EXPECT_NE(presets.source("red"), nullptr);
    for (const char* key : {"p1", "p2", "p3", "p4", "p5", "p6"}) {
        EXPECT_EQ(presets.source(key), nullptr) << key;
    }

    // A solid asset with a one-element size gets no source (it would have nothing to draw).
    config = open(zooFolder("short-arrays"));
    RenderContext shortArrays(config.get(), false, 0u, -1);
    ASSERT_TRUE(shortArrays.valid());
    EXPECT_EQ(shortArrays.source("s1"), nullptr);
    EXPECT_NE(shortArrays.source("red"), nullptr);

    // Keyframe times beyond the millisecond range are skipped; the ones that fit stay.
    config = open(zooFolder("huge-t"));
    RenderContext huge(config.get(), false, 0u, -1);
    ASSERT_TRUE(huge.valid());
    EXPECT_EQ(huge.source("seq"), nullptr);  // two billion files are not listed
    RenderLayer* stretchless = huge.layer("3");
    ASSERT_NE(stretchless, nullptr);
    EXPECT_FALSE(stretchless->timeExtendData());  // stretch 0: no extension record
}

TEST_F(ZE2MalformedZooTest, DrawsWhatItBuilt) {
    for (const ZooCase& c : kZoo) {
        SCOPED_TRACE(c.folder);
        std::unique_ptr<Config> config = open(zooFolder(c.folder));
        RenderContext context(config.get(), mGL->context(), false, 0, -1);
        EXPECT_EQ(context.valid(), c.builds);
        if (!context.valid()) continue;
        for (double seconds : {0.0, 0.5}) {
            context.draw(nullptr, TimeUnit(seconds, context.frameRate()));
            EXPECT_TRUE(context.getOutputTexture());
        }
    }
}
