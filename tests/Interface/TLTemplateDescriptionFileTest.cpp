/*
 * Searches template folders for a description file and checks which one is picked, which format
 * goes with it and whether it is reported as packed. The candidates rank ze.json, config.json,
 * data.json, and the format follows from the file name alone: each plain file holds just "{}".
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/CodecScratch.h"
#include "tolvane/TLPackFile.h"
#include "tolvane/TLTemplateDescriptionFile.h"

namespace {

using TolvaneTest::CodecScratch;

TEST(TLTemplateDescriptionFile, FindsTheFirstDescriptionAndItsForm) {
    const struct {
        std::vector<std::string> files;
        const char* found;
        const char* format;
    } kCases[] = {
        {{"ze.json", "config.json", "data.json"}, "ze.json", "ZE2"},
        {{"config.json", "data.json"}, "config.json", "ZE1"},
        {{"data.json"}, "data.json", "Bodymovin"},
        {{"other.json"}, "", ""},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.found);
        CodecScratch folder;
        for (const std::string& name : c.files) folder.write(name, "{}");
        // A trailing slash on the folder must not change the result: both spellings are compared
        // with the same path string.
        for (const std::string& given : {folder.folder(), folder.folder() + "/"}) {
            const TLTemplateDescriptionFile found = TLTemplateDescriptionFile::find(given);
            // An empty found string marks the case with no description, where exists() is false
            // and path and format are empty.
            EXPECT_EQ(found.exists(), *c.found != '\0');
            EXPECT_EQ(found.path, *c.found ? folder.path(c.found) : "");
            EXPECT_EQ(found.format, c.format);
            EXPECT_FALSE(found.packed);
        }
    }
    EXPECT_FALSE(TLTemplateDescriptionFile::find("").exists());
}

TEST(TLTemplateDescriptionFile, TellsPackedDescriptions) {
    CodecScratch source, folder;
    source.write("config.json", "{}");
    // Packed from a separate folder, so the searched one holds only the packed file.
    ASSERT_TRUE(TLPackFile::pack(source.folder(), "config.json", folder.path("config.json"), 2));
    const TLTemplateDescriptionFile found = TLTemplateDescriptionFile::find(folder.folder());
    EXPECT_EQ(found.format, "ZE1");
    EXPECT_TRUE(found.packed);
}

}  // namespace
