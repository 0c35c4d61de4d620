#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "Render/Common/JsonAllocator.h"
#include "Render/Common/JsonReader.h"
#include "support/CodecScratch.h"
#include "support/HostRun.h"

namespace {

using TolvaneTest::quoted;

using Tolvane::Core::JsonReader;
using TolvaneTest::CodecScratch;

struct HostRun {
    int code;
    std::string out;
    std::string err;
};

// Runs the host with the given (already quoted) arguments, keeping stdout and stderr apart.
HostRun runHost(const std::string& arguments) {
    CodecScratch logs;
    const std::string command = std::string("'") + TOLVANE_HOST_PATH + "' " + arguments + " >'" +
                                logs.path("out") + "' 2>'" + logs.path("err") + "'";
    const int status = std::system(command.c_str());
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, logs.read("out"), logs.read("err")};
}

TEST(HostInfo, DescribesEverySampleAndFixtureAsJson) {
    std::vector<std::string> folders;
    for (const auto& root :
         {std::string(TOLVANE_EXAMPLES_DIR), std::string(TOLVANE_FIXTURES_DIR) + "/import"}) {
        for (const auto& entry : std::filesystem::directory_iterator(root)) {
            // examples/api holds a program and examples/face-sticker a face sticker, not
            // templates.
            if (entry.is_directory() && entry.path().filename() != "malformed" &&
                entry.path().filename() != "api" && entry.path().filename() != "face-sticker")
                folders.push_back(entry.path().string());
        }
    }
    ASSERT_GE(folders.size(), 8u);
    for (const std::string& folder : folders) {
        SCOPED_TRACE(folder);
        HostRun run = runHost("info " + quoted(folder));
        ASSERT_EQ(run.code, 0) << run.err;
        Tolvane::Core::JsonDocument doc;
        ASSERT_TRUE(JsonReader::ParseObject(run.out, doc))
            << run.out;  // stdout carries the JSON alone
        int64_t frames = 0;
        EXPECT_TRUE(JsonReader::GetInt64(doc, "frameCount", frames));
        EXPECT_TRUE(JsonReader::GetArray(doc, "replaceableAssets"));
        EXPECT_TRUE(JsonReader::GetObject(doc, "editableProperties"));
        std::string format;
        EXPECT_TRUE(JsonReader::GetString(doc, "format", format));
    }
}

TEST(HostInfo, SampleValues) {
    HostRun run = runHost("info " + quoted(std::string(TOLVANE_EXAMPLES_DIR) + "/ze2-basic"));
    ASSERT_EQ(run.code, 0) << run.err;
    Tolvane::Core::JsonDocument doc;
    ASSERT_TRUE(JsonReader::ParseObject(run.out, doc));
    EXPECT_STREQ(doc["format"].GetString(), "ZE2");
    EXPECT_EQ(doc["width"].GetInt(), 320);
    EXPECT_EQ(doc["frameCount"].GetInt(), 60);
    EXPECT_EQ(doc["duration"].GetDouble(), 2.0);
    ASSERT_EQ(doc["replaceableAssets"].Size(), 1u);
    const auto& asset = doc["replaceableAssets"][0];
    EXPECT_STREQ(asset["key"].GetString(), "image_0");
    EXPECT_STREQ(asset["uiKey"].GetString(), "photo");
    EXPECT_EQ(asset["timeRanges"][0][1].GetDouble(), 2.0);
    const auto& members = doc["editableProperties"]["members"];
    ASSERT_EQ(members.Size(), 2u);
    EXPECT_EQ(members[1]["default"].GetDouble(), 100.0);

    HostRun dynamic =
        runHost("info " + quoted(std::string(TOLVANE_FIXTURES_DIR) + "/import/ze1-dynamic") +
                " --replace " +
                quoted(std::string(TOLVANE_FIXTURES_DIR) + "/import/ze1-dynamic/replace.json"));
    ASSERT_EQ(dynamic.code, 0) << dynamic.err;
    ASSERT_TRUE(JsonReader::ParseObject(dynamic.out, doc));
    EXPECT_EQ(doc["frameCount"].GetInt(), 164);
    EXPECT_EQ(doc["relatedAssetsPerFile"][1].Size(), 2u);
}

// Every image the description names is listed, an embedded one without a file.
TEST(HostInfo, ListsTheImagesIncludingEmbeddedOnes) {
    CodecScratch folder;
    folder.write("data.json", R"({"v": "5", "fr": 30, "op": 90, "w": 10, "h": 10, "assets": [
        {"id": "inline", "w": 4, "h": 2, "u": "", "p": "data:image/png;base64,iVBORw0KGgo=",
         "e": 1},
        {"id": "file", "w": 8, "h": 6, "u": "images/", "p": "a.png", "e": 0},
        {"id": "pre", "layers": []}], "layers": []})");
    HostRun run = runHost("info " + quoted(folder.folder()));
    ASSERT_EQ(run.code, 0) << run.err;
    Tolvane::Core::JsonDocument doc;
    ASSERT_TRUE(JsonReader::ParseObject(run.out, doc));
    const auto& assets = doc["assets"];
    ASSERT_EQ(assets.Size(), 2u);
    const struct {
        const char* id;
        const char* file;
        int width, height;
        bool embedded;
    } expected[] = {{"file", "images/a.png", 8, 6, false}, {"inline", "", 4, 2, true}};
    for (rapidjson::SizeType i = 0; i < 2; ++i) {
        const auto& asset = assets[i];
        EXPECT_STREQ(asset["id"].GetString(), expected[i].id);
        EXPECT_STREQ(asset["file"].GetString(), expected[i].file);
        EXPECT_EQ(asset["width"].GetInt(), expected[i].width);
        EXPECT_EQ(asset["height"].GetInt(), expected[i].height);
        EXPECT_EQ(asset["embedded"].GetBool(), expected[i].embedded);
    }
}

TEST(HostInfo, PackedDescriptionsAreUnpacked) {
    CodecScratch folder;
    folder.write("data.json", R"({"v": "5", "fr": 30, "op": 90, "w": 10, "h": 10, "layers": []})");
    ASSERT_EQ(
        runHost("pack " + quoted(folder.path("data.json")) + " -o " + quoted(folder.path("packed")))
            .code,
        0);
    std::filesystem::rename(folder.path("packed"), folder.path("data.json"));
    HostRun run = runHost("info " + quoted(folder.folder()));
    ASSERT_EQ(run.code, 0) << run.err;
    Tolvane::Core::JsonDocument doc;
    ASSERT_TRUE(JsonReader::ParseObject(run.out, doc));
    EXPECT_TRUE(doc["packed"].GetBool());
    EXPECT_EQ(doc["frameCount"].GetInt(), 90);
}

TEST(HostInfo, BadInputAndUsage) {
    const std::string fixtures = std::string(TOLVANE_FIXTURES_DIR) + "/import/";
    for (const char* broken :
         {"malformed/truncated-ze2", "malformed/truncated-ze1", "malformed/truncated-bodymovin",
          "malformed/deep-nesting", "malformed", "no-such-folder"}) {
        SCOPED_TRACE(broken);
        HostRun run = runHost("info " + quoted(fixtures + broken));
        EXPECT_EQ(run.code, 1);
        EXPECT_EQ(run.out, "");
        EXPECT_NE(run.err.find("tolvane info: "), std::string::npos);
    }
    // Readable, but without a usable size (the size members have the wrong type or are missing).
    for (const char* sizeless : {"malformed/wrong-types-ze2", "malformed/self-containing-ze1"}) {
        SCOPED_TRACE(sizeless);
        HostRun run = runHost("info " + quoted(fixtures + sizeless));
        EXPECT_EQ(run.code, 1);
        EXPECT_NE(run.err.find("is not usable"), std::string::npos) << run.err;
    }
    EXPECT_EQ(runHost("info " + quoted(fixtures + "malformed/parent-asset-names")).code, 0);
    EXPECT_EQ(runHost("info").code, 2);
    EXPECT_EQ(runHost("info a b").code, 2);
    EXPECT_EQ(runHost("info --files").code, 2);
    EXPECT_EQ(runHost("info x --files -1").code, 2);
    EXPECT_EQ(runHost("info x --files 2 --replace y").code, 2);
    EXPECT_EQ(runHost("info x --bogus").code, 2);
    EXPECT_EQ(runHost("info --help").code, 0);
    EXPECT_EQ(runHost("info x --adapt").code, 2);
}

// A replacement description that cannot be used is an error, not a layout for no files.
TEST(HostInfo, RefusesUnusableReplacementDescriptions) {
    const std::string folder = std::string(TOLVANE_FIXTURES_DIR) + "/import/ze1-dynamic";
    CodecScratch scratch;
    scratch.write("empty.json", "");
    scratch.write("object.json", R"({"path": "a.jpg"})");
    scratch.write("broken.json", R"([{"path": "a.jpg"})");
    scratch.write("deep.json", "[" + std::string(600, '[') + std::string(600, ']') + "]");
    scratch.write("unreadable.json", "[]");
    std::filesystem::permissions(scratch.path("unreadable.json"), std::filesystem::perms::none);
    std::filesystem::create_directory(scratch.path("folder.json"));
    for (const char* name : {"empty.json", "object.json", "broken.json", "deep.json",
                             "unreadable.json", "folder.json", "missing.json"}) {
        SCOPED_TRACE(name);
        if (std::string(name) == "unreadable.json" && geteuid() == 0) continue;
        HostRun run =
            runHost("info " + quoted(folder) + " --replace " + quoted(scratch.path(name)));
        EXPECT_EQ(run.code, 1);
        EXPECT_EQ(run.out, "");
        EXPECT_NE(run.err.find("tolvane info: "), std::string::npos);
    }
    scratch.write("none.json", "[]");
    EXPECT_EQ(runHost("info " + quoted(folder) + " --replace " + quoted(scratch.path("none.json")) +
                      " --adapt")
                  .code,
              0);
}

// The description's fixed name goes through the template path resolver: a link leading out of
// the folder counts as no description, a link inside the folder is followed.
TEST(HostInfo, RefusesADescriptionLinkedFromOutsideTheFolder) {
    const std::string description =
        R"({"v": "5", "fr": 30, "op": 90, "w": 10, "h": 10, "layers": []})";
    CodecScratch outside, inside;
    outside.write("secret.json", description);
    std::filesystem::create_symlink(outside.path("secret.json"), inside.path("data.json"));
    HostRun run = runHost("info " + quoted(inside.folder()));
    EXPECT_EQ(run.code, 1);
    EXPECT_EQ(run.out, "");

    CodecScratch linked;
    linked.write("real.json", description);
    std::filesystem::create_symlink("real.json", linked.path("data.json"));
    EXPECT_EQ(runHost("info " + quoted(linked.folder())).code, 0);
}

// Sizes, frame rates and lengths that are not positive and finite (or absurdly large) make the
// template invalid.
TEST(HostInfo, RefusesTemplatesWithUnusableMeasures) {
    const struct {
        const char* fields;
        int code;
    } cases[] = {
        {R"("fr": 30, "op": 90, "w": 10, "h": 10)", 0},
        {R"("fr": 30, "op": 90, "w": -1, "h": 10)", 1},
        {R"("fr": 30, "op": 90, "w": 10, "h": 0)", 1},
        {R"("fr": 30, "op": 90, "w": 1000000000, "h": 10)", 1},
        {R"("fr": -1, "op": 90, "w": 10, "h": 10)", 1},
        {R"("fr": 0, "op": 90, "w": 10, "h": 10)", 1},
        {R"("fr": 1e300, "op": 90, "w": 10, "h": 10)", 1},
        {R"("fr": 30, "op": 9223372036854775807, "w": 10, "h": 10)", 1},
        {R"("fr": 30, "op": 0, "w": 10, "h": 10)", 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fields);
        CodecScratch folder;
        folder.write("data.json", std::string(R"({"v": "5", )") + c.fields + R"(, "layers": []})");
        HostRun run = runHost("info " + quoted(folder.folder()));
        EXPECT_EQ(run.code, c.code) << run.err;
        if (c.code != 0) {
            EXPECT_EQ(run.out, "");
        }
    }
}

}  // namespace
