/*
 * Checks which names from a template TemplatePathResolver turns into paths and which it refuses by
 * returning an empty string. A name is judged by its text first, then by where symbolic links on
 * its path really lead. Fonts and Bodymovin assets have entry points of their own, which keep the
 * same refusals.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <string>

#include "Render/Common/TemplatePathResolver.h"
#include "support/TemplateFolder.h"

namespace {

using Tolvane::Core::TemplatePathResolver;
using TolvaneTest::TemplateFolder;

TEST(TemplatePathResolver, NamesInsideTheFolderResolve) {
    TemplateFolder folder;
    folder.write("assets/img_0.png", "png");
    TemplatePathResolver resolver(folder.folder());
    EXPECT_EQ(resolver.resolve("assets/img_0.png"), folder.path("assets/img_0.png"));
    // A name that is safe but missing comes back as its path: opening it reports it missing.
    EXPECT_EQ(resolver.resolve("assets/missing.png"), folder.path("assets/missing.png"));
    EXPECT_EQ(TemplatePathResolver::Resolve(folder.folder() + "/", "assets/img_0.png"),
              folder.path("assets/img_0.png"));
}

TEST(TemplatePathResolver, RefusesAbsoluteParentAndNulNames) {
    TemplateFolder folder;
    folder.write("config.json", "{}");
    TemplatePathResolver resolver(folder.folder());
    // "assets/.." is refused although it would end inside the folder: a ".." component is enough.
    // The explicit length 3 keeps the NUL in the string; without it the name would be just "a", an
    // ordinary one.
    for (const std::string& name :
         {std::string("/etc/passwd"), std::string("../config.json"), std::string("assets/../../x"),
          std::string("assets/.."), std::string(".."), std::string("a\0b", 3), std::string()}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(resolver.resolve(name), "");
    }
    // ".." inside a longer component is an ordinary name.
    EXPECT_NE(resolver.resolve("assets/..x"), "");
}

TEST(TemplatePathResolver, RefusesSymbolicLinksThatLeaveTheFolder) {
    TemplateFolder folder;
    TemplateFolder outside;
    outside.write("secret.txt", "secret");
    // Creates the assets folder the links are placed in, and serves as the target of the link that
    // stays inside.
    folder.write("assets/keep", "");
    ASSERT_EQ(symlink(outside.path("secret.txt").c_str(), folder.path("assets/link.png").c_str()),
              0);
    // Here the link is a folder in the middle of the name, so checking only the last component
    // would miss it.
    ASSERT_EQ(symlink(outside.folder().c_str(), folder.path("escape").c_str()), 0);
    // A relative target is taken from the link's own folder, so this leads to assets/keep.
    ASSERT_EQ(symlink("keep", folder.path("assets/inside.png").c_str()), 0);
    TemplatePathResolver resolver(folder.folder());
    EXPECT_EQ(resolver.resolve("assets/link.png"), "");
    EXPECT_EQ(resolver.resolve("escape/secret.txt"), "");
    // The result is the path of the link, not of its target.
    EXPECT_EQ(resolver.resolve("assets/inside.png"), folder.path("assets/inside.png"));
}

TEST(TemplatePathResolver, FontsMayComeFromTheFontFolder) {
    TemplateFolder folder;
    TemplateFolder fonts;
    fonts.write("Sans.ttf", "font");
    folder.write("fonts/Own.ttf", "font");
    TemplatePathResolver resolver(folder.folder());
    EXPECT_EQ(resolver.resolveFont("fonts/Own.ttf", fonts.folder()), folder.path("fonts/Own.ttf"));
    EXPECT_EQ(resolver.resolveFont("Sans.ttf", fonts.folder()), fonts.path("Sans.ttf"));
    // Refused even though the font folder does hold a Sans.ttf: falling back to that folder does
    // not excuse a ".." in the name.
    EXPECT_EQ(resolver.resolveFont("../Sans.ttf", fonts.folder()), "");
}

TEST(TemplatePathResolver, BodymovinDataUrisAreRefused) {
    TemplateFolder folder;
    folder.write("images/img_0.png", "png");
    TemplatePathResolver resolver(folder.folder());
    EXPECT_EQ(resolver.resolveBodymovinAsset("images/", "img_0.png"),
              folder.path("images/img_0.png"));
    EXPECT_EQ(resolver.resolveBodymovinAsset("", "data:image/png;base64,iVBORw0KGgo="), "");
    // The asset's folder and name are judged together: "/tmp/" makes the joined name absolute.
    EXPECT_EQ(resolver.resolveBodymovinAsset("/tmp/", "img_0.png"), "");
}

}  // namespace
