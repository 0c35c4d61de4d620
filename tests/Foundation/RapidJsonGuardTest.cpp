#include <gtest/gtest.h>

#include <rapidjson/document.h>

// Readers type-check members, but a slip in any of them must not abort the process on a
// downloaded template: RapidJSON's assertions are compiled to no-ops for the whole build.
TEST(RapidJsonGuard, MisuseDoesNotAbort) {
    rapidjson::Document doc;
    doc.Parse("{\"a\":\"text\"}");
    ASSERT_FALSE(doc.HasParseError());
    EXPECT_TRUE(doc["missing"].IsNull());
    (void)doc["a"].GetInt();
    EXPECT_TRUE(doc["a"].IsString());
}
