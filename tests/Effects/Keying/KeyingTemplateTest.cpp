// Every keying effect placed in a small ZE2 template and drawn by `tolvane frame` changes the
// frame (the template's picture has a green quarter and a half-transparent band).
#include <gtest/gtest.h>

#include "support/EffectTestSupport.h"

using namespace TolvaneTest;

TEST(KeyingEffectsInTemplates, EachChangesTheFrame) {
    const struct {
        const char* name;
        const char* streams;
    } rows[] = {
        {"ZE_Chroma_Key", R"([{"m":"ZE_Chroma_Key-0005","g":0,"t":5,"v":1},)"
                          R"({"m":"ZE_Chroma_Key-0006","g":0,"t":5,"v":2}])"},
        {"ADBE Remove Color Matting", ""},
        {"ZE_EdgeChokerEffect", ""},
    };
    for (const auto& row : rows) EXPECT_TRUE(EffectChangesTemplateFrame(row.name, row.streams));
}
